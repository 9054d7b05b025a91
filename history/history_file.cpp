#include "history/history_file.h"

#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <string_view>
#include <system_error>

#include "history/schema.h"

namespace history {
namespace {

std::filesystem::path directory_of(const std::filesystem::path& path) {
  return path.has_parent_path() ? path.parent_path() : std::filesystem::path(".");
}

std::string cannot_open(const std::filesystem::path& path, const std::string& why) {
  return "cannot open " + path.string() + ": " + why;
}

// A database that cannot be written: the file itself, or (for a new file, its journal or its
// WAL) the directory it is in.
bool unwritable(const std::filesystem::path& path) {
  std::error_code error;
  if (std::filesystem::exists(path, error) && access(path.c_str(), W_OK) != 0) return true;
  return access(directory_of(path).c_str(), W_OK) != 0;
}

// `path` as an SQLite URI with `query`: every byte but the plain ones percent-encoded.
std::string uri_of(const std::filesystem::path& path, std::string_view query) {
  std::string uri = path.is_absolute() ? "file://" : "file:";
  for (const char c : path.string()) {
    const auto byte = static_cast<unsigned char>(c);
    if (std::isalnum(byte) != 0 || std::string_view("/-._~").find(c) != std::string_view::npos) {
      uri += c;
    } else {
      char escaped[4];
      std::snprintf(escaped, sizeof escaped, "%%%02X", byte);
      uri += escaped;
    }
  }
  return uri + "?" + std::string(query);
}

OpenProblem problem_of(const std::filesystem::path& path, const sql::Error& error) {
  switch (error.primary_code()) {
    case SQLITE_NOTADB:
    case SQLITE_CORRUPT:
      return {OpenProblem::Kind::damaged,
              path.string() + " is damaged or not a history database; left as it is"};
    case SQLITE_READONLY:
      return {OpenProblem::Kind::read_only, path.string() + " is read-only"};
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
      return {OpenProblem::Kind::busy, path.string() + " is kept busy by another program"};
    default:
      break;
  }
  std::error_code unknown;
  if (std::filesystem::status(directory_of(path), unknown).type() ==
      std::filesystem::file_type::not_found) {
    return {OpenProblem::Kind::cannot_open,
            cannot_open(path, "the directory " + directory_of(path).string() + " is missing")};
  }
  if (unwritable(path)) return {OpenProblem::Kind::read_only, path.string() + " is read-only"};
  return {OpenProblem::Kind::cannot_open, cannot_open(path, error.what())};
}

// Throws OpenProblem for a file this version must not write: damaged, newer, or not a history.
void refuse_what_is_not_ours(sql::Connection& connection, const std::filesystem::path& path) {
  const int version = schema_version(connection);
  if (connection.text_of("PRAGMA quick_check") != "ok") {
    throw OpenProblem(OpenProblem::Kind::damaged, path.string() + " is damaged; left as it is");
  }
  if (version > latest_schema_version()) {
    throw OpenProblem(OpenProblem::Kind::newer,
                      path.string() + " is from a newer version (schema " +
                          std::to_string(version) + ", this one knows " +
                          std::to_string(latest_schema_version()) + "); left as it is");
  }
  if (version == 0 && connection.integer_of("SELECT count(*) FROM sqlite_schema") != 0) {
    throw OpenProblem(OpenProblem::Kind::damaged,
                      path.string() + " is not a history database; left as it is");
  }
}

// Switches a file of ours to WAL and the latest schema; throws OpenProblem when it cannot be
// written. A file opened read-only is found so before anything is read from it.
void prepare_for_recording(sql::Connection& connection, const std::filesystem::path& path,
                           Journal journal) {
  if (connection.read_only()) {
    throw OpenProblem(OpenProblem::Kind::read_only, path.string() + " is read-only");
  }
  // WAL: every commit is one append, readers never wait for the writer, and a killed
  // program loses nothing it committed. NORMAL sync is enough for that (only a power cut
  // can take back the last commits).
  const bool wal = journal == Journal::wal;
  if (connection.text_of(wal ? "PRAGMA journal_mode = WAL" : "PRAGMA journal_mode = DELETE") !=
      (wal ? "wal" : "delete")) {
    throw OpenProblem(OpenProblem::Kind::read_only, path.string() + " cannot be written");
  }
  connection.execute("PRAGMA synchronous = NORMAL; PRAGMA foreign_keys = ON");
  upgrade_schema(connection);
}

}  // namespace

sql::Connection open_for_reading(const std::filesystem::path& path) {
  constexpr int kFlags = SQLITE_OPEN_READONLY | SQLITE_OPEN_URI | SQLITE_OPEN_NOMUTEX;
  std::error_code ignored;
  if (std::filesystem::exists(path.string() + "-wal", ignored) ||
      std::filesystem::exists(path.string() + "-journal", ignored)) {
    try {
      sql::Connection connection(uri_of(path, "mode=ro"), kFlags);
      sqlite3_busy_timeout(connection.handle(), kBusyTimeoutMs);
      connection.integer_of("PRAGMA schema_version");  // the first read takes the locks
      return connection;
    } catch (const sql::Error& error) {
      if (error.primary_code() != SQLITE_READONLY && error.primary_code() != SQLITE_CANTOPEN) throw;
    }
  }
  // Without a WAL the file holds everything, and is read as it is: no lock, no shared memory.
  return sql::Connection(uri_of(path, "mode=ro&immutable=1"), kFlags);
}

std::filesystem::path default_history_path(const char* xdg_data_home, const char* home) {
  std::filesystem::path base;
  if (xdg_data_home != nullptr && xdg_data_home[0] == '/') {
    base = xdg_data_home;
  } else if (home != nullptr && home[0] != '\0') {
    base = std::filesystem::path(home) / ".local" / "share";
  } else {
    return {};
  }
  return base / "morse-trainers" / "history.sqlite3";
}

sql::Connection open_for_recording(const std::filesystem::path& path, bool create_directories,
                                   Journal journal) {
  if (create_directories && path.has_parent_path()) {
    std::error_code failed;
    std::filesystem::create_directories(path.parent_path(), failed);
    if (failed) {
      throw OpenProblem(OpenProblem::Kind::cannot_open,
                        cannot_open(path, "the directory " + path.parent_path().string() +
                                              " cannot be made: " + failed.message()));
    }
  }
  try {
    // A file that is there is read first, and read only, so that nothing is written to one that
    // is not ours, nor beside it (a WAL and its shared memory, which a read would make).
    std::error_code missing;
    if (std::filesystem::exists(path, missing)) {
      sql::Connection reading = open_for_reading(path);
      refuse_what_is_not_ours(reading, path);
    }
    sql::Connection connection(path.string(), SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
    sqlite3_busy_timeout(connection.handle(), kBusyTimeoutMs);
    prepare_for_recording(connection, path, journal);
    return connection;
  } catch (const sql::Error& error) {
    throw problem_of(path, error);
  }
}

sql::Connection open_checked_for_reading(const std::filesystem::path& path) {
  std::error_code missing;
  if (!std::filesystem::exists(path, missing)) {
    throw OpenProblem(OpenProblem::Kind::cannot_open, cannot_open(path, "no such file"));
  }
  try {
    sql::Connection connection = open_for_reading(path);
    refuse_what_is_not_ours(connection, path);
    // An empty file is a database with nothing in it, but no history either.
    if (schema_version(connection) == 0) {
      throw OpenProblem(OpenProblem::Kind::damaged,
                        path.string() + " is not a history database; left as it is");
    }
    return connection;
  } catch (const sql::Error& error) {
    if (error.primary_code() == SQLITE_NOTADB || error.primary_code() == SQLITE_CORRUPT) {
      throw problem_of(path, error);
    }
    throw OpenProblem(OpenProblem::Kind::cannot_open, cannot_open(path, error.what()));
  }
}

std::string recording_stopped_line(const std::filesystem::path& path, const sql::Error& error) {
  return "recording stopped: " + path.string() + ": " + error.what();
}

}  // namespace history
