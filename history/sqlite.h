#pragma once

// A thin owner of SQLite's C handles: a connection and its prepared statements, errors as
// exceptions that keep SQLite's extended result code.

#include <sqlite3.h>

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace history::sql {

class Error : public std::runtime_error {
 public:
  Error(int code, const std::string& message) : std::runtime_error(message), code_(code) {}
  // SQLite's extended result code; `code() & 0xff` is the primary one.
  int code() const { return code_; }
  int primary_code() const { return code_ & 0xff; }

 private:
  int code_;
};

class Statement {
 public:
  Statement(sqlite3* db, std::string_view text);
  ~Statement();
  Statement(Statement&& other) noexcept;
  Statement& operator=(Statement&&) = delete;
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;

  // Parameters count from 1.
  Statement& bind(int index, std::int64_t value);
  Statement& bind(int index, int value) { return bind(index, static_cast<std::int64_t>(value)); }
  Statement& bind(int index, double value);
  Statement& bind(int index, std::string_view value);
  Statement& bind(int index, const char* value) { return bind(index, std::string_view(value)); }
  Statement& bind(int index, std::nullopt_t);
  template <typename T>
  Statement& bind(int index, const std::optional<T>& value) {
    return value ? bind(index, *value) : bind(index, std::nullopt);
  }

  // Binds the arguments from the first parameter on, runs the statement to its end and resets.
  template <typename... Args>
  void run(const Args&... args) {
    reset();
    int index = 0;
    (bind(++index, args), ...);
    while (step()) {
    }
    reset();
  }

  // True while a row is there to read.
  bool step();
  void reset();

  // Columns count from 0.
  int columns() const { return sqlite3_column_count(statement_); }
  bool is_null(int column) const;
  std::int64_t integer(int column) const;
  double real(int column) const;
  std::string text(int column) const;

 private:
  sqlite3* db_;
  sqlite3_stmt* statement_ = nullptr;
};

class Connection {
 public:
  // `flags` as sqlite3_open_v2 takes them (SQLITE_OPEN_READONLY, READWRITE | CREATE, ...).
  Connection(const std::string& path, int flags);
  ~Connection();
  Connection(Connection&& other) noexcept;
  Connection& operator=(Connection&&) = delete;
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;

  void execute(std::string_view script);
  Statement prepare(std::string_view text) { return Statement(db_, text); }
  // The single value of a query that gives one row of one column.
  std::int64_t integer_of(std::string_view query);
  std::string text_of(std::string_view query);
  std::int64_t last_insert_id() const { return sqlite3_last_insert_rowid(db_); }
  bool read_only() const { return sqlite3_db_readonly(db_, "main") == 1; }
  sqlite3* handle() { return db_; }

 private:
  sqlite3* db_ = nullptr;
};

// Throws Error for a result code other than OK, ROW and DONE.
void check(sqlite3* db, int result);

}  // namespace history::sql
