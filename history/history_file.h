#pragma once

#include <filesystem>
#include <stdexcept>
#include <string>

#include "history/sqlite.h"

namespace history {

// Where the history is kept unless --history says otherwise: $XDG_DATA_HOME/morse-trainers/
// history.sqlite3, with ~/.local/share for an unset or relative XDG_DATA_HOME (the values are
// those of the environment; nullptr for unset). Empty when neither variable helps.
std::filesystem::path default_history_path(const char* xdg_data_home, const char* home);

// Why a history file cannot be recorded in: what() is one line for the learner, naming the file
// and the reason. The file is then left exactly as it was.
class OpenProblem : public std::runtime_error {
 public:
  enum class Kind { cannot_open, damaged, read_only, newer, busy };
  OpenProblem(Kind kind, const std::string& line) : std::runtime_error(line), kind_(kind) {}
  Kind kind() const { return kind_; }

 private:
  Kind kind_;
};

// Opens the history at `path`, which is there, for reading only, and makes nothing beside it.
// Where a WAL or a journal is beside it (a program is recording in it, or stopped part way) it
// is read through that, with its locks; else, or where this user cannot take those locks (in a
// directory it may not write), as a file that does not change. Throws sql::Error.
sql::Connection open_for_reading(const std::filesystem::path& path);

// Opens the history for recording: creates it when it is missing (and, with
// `create_directories`, the directories above it), checks it, switches it to WAL and upgrades
// its schema in place. A file that is not a history database, is damaged, cannot be written or
// comes from a newer version throws OpenProblem and is not touched: it is only read, nothing is
// made beside it.
//
// Journal::wal where other programs may read and record at once (the installed programs);
// Journal::rollback where one thread has the file to itself and it is copied whole between
// transactions (a page: its storage holds the file alone, never a WAL beside it).
enum class Journal { wal, rollback };
sql::Connection open_for_recording(const std::filesystem::path& path, bool create_directories,
                                   Journal journal = Journal::wal);

// Opens the history at `path` for reading, as open_for_reading does, and checks it as a file to
// be recorded in is checked: one that is missing, damaged, not a history database or from a
// newer version throws OpenProblem. Nothing is written to it or beside it.
sql::Connection open_checked_for_reading(const std::filesystem::path& path);

// How long a write waits for another program's write to finish.
inline constexpr int kBusyTimeoutMs = 5000;

// The line for a failure while recording (the disk filled, the file was removed...).
std::string recording_stopped_line(const std::filesystem::path& path, const sql::Error& error);

}  // namespace history
