/*
 * Wraps SQLite's C calls so that failures become exceptions and handles are released by
 * destructors. A connection prepares statements, which are bound, stepped and read column by
 * column; the values read belong to the current row. Moving either object leaves a null handle
 * behind, which SQLite's closing calls accept.
 */
#include "history/sqlite.h"

#include <utility>

namespace history::sql {

void check(sqlite3* db, int result) {
  if (result == SQLITE_OK || result == SQLITE_ROW || result == SQLITE_DONE) return;
  // The connection holds the details of its latest failed call only, so check() has to come before
  // another call on it.
  const int code = db != nullptr ? sqlite3_extended_errcode(db) : result;
  const char* message = db != nullptr ? sqlite3_errmsg(db) : sqlite3_errstr(result);
  throw Error(code, message);
}

Statement::Statement(sqlite3* db, std::string_view text) : db_(db) {
  // The length is passed along, so the view needs no terminating NUL.
  check(db_,
        sqlite3_prepare_v2(db_, text.data(), static_cast<int>(text.size()), &statement_, nullptr));
}

Statement::~Statement() {
  sqlite3_finalize(statement_);
}

Statement::Statement(Statement&& other) noexcept
    : db_(other.db_), statement_(std::exchange(other.statement_, nullptr)) {}

Statement& Statement::bind(int index, std::int64_t value) {
  check(db_, sqlite3_bind_int64(statement_, index, value));
  return *this;
}

Statement& Statement::bind(int index, double value) {
  check(db_, sqlite3_bind_double(statement_, index, value));
  return *this;
}

Statement& Statement::bind(int index, std::string_view value) {
  // SQLITE_TRANSIENT makes SQLite copy the bytes, so the caller's text may go away before the
  // statement runs.
  check(db_, sqlite3_bind_text64(statement_, index, value.data(), value.size(), SQLITE_TRANSIENT,
                                 SQLITE_UTF8));
  return *this;
}

Statement& Statement::bind(int index, std::nullopt_t) {
  check(db_, sqlite3_bind_null(statement_, index));
  return *this;
}

bool Statement::step() {
  const int result = sqlite3_step(statement_);
  check(db_, result);
  return result == SQLITE_ROW;
}

void Statement::reset() {
  // The result is ignored because it repeats the failure of the last step(), which has already
  // thrown.
  sqlite3_reset(statement_);
  sqlite3_clear_bindings(statement_);
}

bool Statement::is_null(int column) const {
  return sqlite3_column_type(statement_, column) == SQLITE_NULL;
}

std::int64_t Statement::integer(int column) const {
  return sqlite3_column_int64(statement_, column);
}

double Statement::real(int column) const {
  return sqlite3_column_double(statement_, column);
}

std::string Statement::text(int column) const {
  // The text is fetched before its size: this call may convert the value to UTF-8, and the byte
  // count must be that of the converted form.
  const auto* bytes = sqlite3_column_text(statement_, column);
  if (bytes == nullptr) return {};
  return std::string(reinterpret_cast<const char*>(bytes),
                     static_cast<std::size_t>(sqlite3_column_bytes(statement_, column)));
}

Connection::Connection(const std::string& path, int flags) {
  const int result = sqlite3_open_v2(path.c_str(), &db_, flags, nullptr);
  if (result != SQLITE_OK) {
    // The handle exists even when opening failed, and holds the reason.
    const std::string message = db_ != nullptr ? sqlite3_errmsg(db_) : sqlite3_errstr(result);
    const int code = db_ != nullptr ? sqlite3_extended_errcode(db_) : result;
    // A throwing constructor gets no destructor call, so the handle is closed here, after its
    // message and code were copied out.
    sqlite3_close(db_);
    db_ = nullptr;
    throw Error(code, message);
  }
  sqlite3_extended_result_codes(db_, 1);
}

Connection::~Connection() {
  // With close_v2 the connection lives on until its last statement is finalized, so a Statement
  // may outlive this object.
  sqlite3_close_v2(db_);
}

Connection::Connection(Connection&& other) noexcept : db_(std::exchange(other.db_, nullptr)) {}

void Connection::execute(std::string_view script) {
  // sqlite3_exec reads up to a NUL, which a view need not have.
  const std::string text(script);
  check(db_, sqlite3_exec(db_, text.c_str(), nullptr, nullptr, nullptr));
}

std::int64_t Connection::integer_of(std::string_view query) {
  Statement statement = prepare(query);
  // A query without rows gives 0, the same as a stored 0 or NULL.
  return statement.step() ? statement.integer(0) : 0;
}

std::string Connection::text_of(std::string_view query) {
  Statement statement = prepare(query);
  return statement.step() ? statement.text(0) : std::string();
}

}  // namespace history::sql
