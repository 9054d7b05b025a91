/*
 * Checks where the history is kept by default and what open_for_recording() does with the path it
 * is given: it creates a new file, or throws an OpenProblem whose kind and line tell why not. The
 * refusal tests share one pattern: prepare a file, keep its bytes, try to open it, then compare
 * the bytes and look for a journal, WAL or shared memory file beside it. Files are prepared over
 * connections that are closed before the attempt, so what is compared is a file at rest.
 */
#include "history/history_file.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>
#include <optional>

#include "history/schema.h"
#include "history/testing/history_fixture.h"
#include "tests/support/process.h"

namespace history {
namespace {

using test_support::read_file;
using test_support::ScratchDirectory;
using testing::database_at_version;
using testing::run_unprivileged;

TEST(HistoryFile, DefaultPlace) {
  struct Case {
    const char* xdg;
    const char* home;
    const char* path;
  };
  for (const Case& c : {
           Case{"/data", "/home/ann", "/data/morse-trainers/history.sqlite3"},
           Case{nullptr, "/home/ann", "/home/ann/.local/share/morse-trainers/history.sqlite3"},
           Case{"", "/home/ann", "/home/ann/.local/share/morse-trainers/history.sqlite3"},
           Case{"relative/dir", "/home/ann",
                "/home/ann/.local/share/morse-trainers/history.sqlite3"},
           Case{nullptr, nullptr, ""},
       }) {
    // An unset variable is a null pointer, which must not be streamed as text.
    EXPECT_EQ(default_history_path(c.xdg, c.home).string(), c.path) << (c.xdg ? c.xdg : "(unset)");
  }
}

TEST(HistoryFile, ANewFileInANewDirectoryIsCreatedInWalAtTheLatestVersion) {
  ScratchDirectory scratch("history_file");
  const auto path = scratch / "deeper/still/history.sqlite3";
  // The optional lets the connection be made inside the try and used after it. FAIL() returns from
  // the test, so an empty one is never dereferenced.
  std::optional<sql::Connection> opened;
  try {
    opened.emplace(open_for_recording(path, true));
  } catch (const OpenProblem& problem) {
    FAIL() << problem.what();
  }
  sql::Connection& connection = *opened;
  EXPECT_EQ(connection.text_of("PRAGMA journal_mode"), "wal");
  EXPECT_EQ(schema_version(connection), latest_schema_version());
}

// A history whose directory is not there, and (for the default place, whose directories are
// made) one that cannot be made: the learner hears which, not that the file is read-only.
TEST(HistoryFile, ADirectoryThatIsNotThereIsToldSo) {
  ScratchDirectory scratch("history_file");
  const auto file = scratch / "file";
  std::ofstream(file) << "a file, not a directory\n";
  struct Case {
    std::filesystem::path path;
    bool create_directories;
    std::string says;
  };
  // The first case makes no directories, so SQLite fails to open the file and the missing
  // directory is found afterwards. In the second a plain file stands where a directory is needed,
  // so create_directories() itself fails, and the system's message ends the line.
  const Case cases[] = {
      {scratch / "none/history.sqlite3", false,
       "the directory " + (scratch / "none").string() + " is missing"},
      {file / "data/history.sqlite3", true,
       "the directory " + (file / "data").string() + " cannot be made: Not a directory"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path.string());
    try {
      open_for_recording(c.path, c.create_directories);
      ADD_FAILURE() << "opened";
    } catch (const OpenProblem& problem) {
      EXPECT_EQ(problem.kind(), OpenProblem::Kind::cannot_open);
      EXPECT_EQ(std::string(problem.what()), "cannot open " + c.path.string() + ": " + c.says);
    }
  }
  EXPECT_FALSE(std::filesystem::exists(scratch / "none"));
}

void write_bytes(const std::filesystem::path& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

// Files that must not be recorded in: each gives its kind of problem, and stays byte for byte
// as it was, with no journal or WAL left beside it.
TEST(HistoryFile, RefusesFilesItMustNotWriteAndLeavesThemAlone) {
  ScratchDirectory scratch("history_file");
  // A real history, cut off in its middle.
  const auto whole = scratch / "whole.sqlite3";
  {
    // The inner scope closes this connection before the bytes are read below.
    auto connection = database_at_version(whole, latest_schema_version());
    connection.execute(testing::testdata("report_fixture.sql"));
  }
  const std::string whole_bytes = read_file(whole);

  struct Case {
    const char* name;
    std::function<void(const std::filesystem::path&)> make;
    OpenProblem::Kind kind;
    const char* says;
  };
  // The cases stop at different checks: "text" at SQLite's own error for a file that is no
  // database, "foreign" at version 0 with a table already in it, and the "newer" ones at a version
  // one above the latest.
  const Case cases[] = {
      {"text", [](const auto& p) { write_bytes(p, "my notes, not a database\n"); },
       OpenProblem::Kind::damaged, "is damaged or not a history database"},
      {"cut", [&](const auto& p) { write_bytes(p, whole_bytes.substr(0, 100)); },
       OpenProblem::Kind::damaged, "is damaged"},
      {"garbled",
       [&](const auto& p) {
         std::string bytes = whole_bytes;
         // The damage starts 4096 bytes in, so the header at the front of the file stays whole and
         // only the content after it is wrong.
         for (std::size_t i = 4096; i < 4096 + 200 && i < bytes.size(); ++i) bytes[i] = '\x5a';
         write_bytes(p, bytes);
       },
       OpenProblem::Kind::damaged, "is damaged"},
      {"foreign",
       [](const auto& p) {
         sql::Connection(p.string(), SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE)
             .execute("CREATE TABLE recipes (name TEXT)");
       },
       OpenProblem::Kind::damaged, "is not a history database"},
      {"newer",
       [](const auto& p) {
         auto connection = database_at_version(p, latest_schema_version());
         connection.execute("PRAGMA user_version = " + std::to_string(latest_schema_version() + 1));
       },
       OpenProblem::Kind::newer, "is from a newer version"},
      {"newer in WAL",
       [](const auto& p) {
         auto connection = database_at_version(p, latest_schema_version());
         // Closing the last connection removes the WAL but leaves the file marked as WAL. An
         // ordinary read would then make -wal and -shm beside it; open_for_reading() avoids that
         // with immutable=1.
         connection.execute("PRAGMA journal_mode = WAL; PRAGMA user_version = " +
                            std::to_string(latest_schema_version() + 1));
       },
       OpenProblem::Kind::newer, "is from a newer version"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto path = scratch / (std::string(c.name) + ".sqlite3");
    c.make(path);
    const std::string before = read_file(path);
    try {
      open_for_recording(path, false);
      ADD_FAILURE() << "opened";
    } catch (const OpenProblem& problem) {
      const std::string line = problem.what();
      EXPECT_EQ(problem.kind(), c.kind) << line;
      EXPECT_NE(line.find(path.string()), std::string::npos) << line;
      // A part of the line is enough: "is damaged" fits both the message of the quick_check and
      // the longer one made from an SQLite error.
      EXPECT_NE(line.find(c.says), std::string::npos) << line;
      EXPECT_EQ(line.find('\n'), std::string::npos);
    }
    EXPECT_EQ(read_file(path), before);
    for (const char* beside : {"-wal", "-shm", "-journal"}) {
      EXPECT_FALSE(std::filesystem::exists(path.string() + beside)) << beside;
    }
  }
}

// A read-only file, a read-only history in WAL mode (as the programs leave one) in a directory
// that can be written, and a history in a directory that cannot be (where neither the journal
// nor the WAL can go): nothing is written, nothing is made beside them, and the learner hears
// it is read-only.
TEST(HistoryFile, ReadOnlyFileOrDirectory) {
  ScratchDirectory scratch("history_file");
  const auto read_only_file = scratch / "file.sqlite3";
  database_at_version(read_only_file, latest_schema_version());
  const auto open = scratch / "open";
  std::filesystem::create_directory(open);
  std::filesystem::permissions(open, std::filesystem::perms::all);
  const auto read_only_wal = open / "wal.sqlite3";
  database_at_version(read_only_wal, latest_schema_version()).execute("PRAGMA journal_mode = WAL");
  for (const auto& path : {read_only_file, read_only_wal}) {
    std::filesystem::permissions(path, std::filesystem::perms::owner_read |
                                           std::filesystem::perms::group_read |
                                           std::filesystem::perms::others_read);
  }

  const auto locked = scratch / "locked";
  std::filesystem::create_directory(locked);
  const auto in_locked = locked / "history.sqlite3";
  // Version 1 and not the latest, so that an upgrade would show: the version is read again at the
  // end of the test.
  database_at_version(in_locked, 1);
  // Writable by whoever runs the check, in a directory that is not.
  if (geteuid() == 0) {
    // Only root may give a file away; for anyone else it already belongs to the user running the
    // check.
    ASSERT_EQ(chown(in_locked.c_str(), 65534, 65534), 0);
  }
  std::filesystem::permissions(in_locked, std::filesystem::perms::all);
  // Read and execute let the directory be listed and entered, but nothing can be created in it.
  std::filesystem::permissions(
      locked, std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec |
                  std::filesystem::perms::others_read | std::filesystem::perms::others_exec);

  // The last path does not exist: creating it fails, and as its directory is there but not
  // writable, the answer is read-only rather than a missing directory.
  for (const auto& path : {read_only_file, read_only_wal, in_locked, locked / "new.sqlite3"}) {
    SCOPED_TRACE(path.string());
    const std::string before = read_file(path);
    // Root passes over permission bits, so the attempt is made without its rights. The outcome
    // comes back as a number: 100 for a file that opened, 101 for a line without "read-only", else
    // the kind, where read_only is 2.
    const int kind = run_unprivileged([&] {
      try {
        open_for_recording(path, false);
        return 100;
      } catch (const OpenProblem& problem) {
        if (std::string(problem.what()).find("read-only") == std::string::npos) return 101;
        return static_cast<int>(problem.kind());
      }
    });
    EXPECT_EQ(kind, static_cast<int>(OpenProblem::Kind::read_only));
    EXPECT_EQ(read_file(path), before);
    for (const char* beside : {"-wal", "-shm", "-journal"}) {
      EXPECT_FALSE(std::filesystem::exists(path.string() + beside)) << beside;
    }
  }
  EXPECT_EQ(
      sql::Connection(in_locked.string(), SQLITE_OPEN_READONLY).integer_of("PRAGMA user_version"),
      1);
  // Entries can be removed only from a directory that is writable, so it is opened up again before
  // the test ends.
  std::filesystem::permissions(locked, std::filesystem::perms::all);
}

}  // namespace
}  // namespace history
