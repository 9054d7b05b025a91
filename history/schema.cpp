/*
 * Splits the schema text into numbered steps and runs those a database still lacks, with SQLite's
 * user_version as the record of how far it has come. The steps are parsed once, on first use, and
 * shared by later calls.
 */
#include "history/schema.h"

#include <charconv>
#include <stdexcept>
#include <string_view>

#include "history/schema_text.h"

namespace history {
namespace {

constexpr std::string_view kMarker = "-- version ";

}  // namespace

std::vector<SchemaStep> parse_schema_steps(std::string_view text) {
  std::vector<SchemaStep> steps;
  std::size_t at = 0;
  while (at < text.size()) {
    std::size_t end = text.find('\n', at);
    // A last line without a newline still counts; `at` then passes the size and ends the loop.
    if (end == std::string_view::npos) end = text.size();
    const std::string_view line = text.substr(at, end - at);
    if (line.starts_with(kMarker)) {
      const std::string_view number = line.substr(kMarker.size());
      int version = 0;
      const auto [rest, error] =
          std::from_chars(number.data(), number.data() + number.size(), version);
      // The number must fill the rest of the line and follow the steps so far: after one step only
      // 2 passes.
      if (error != std::errc() || rest != number.data() + number.size() ||
          version != static_cast<int>(steps.size()) + 1) {
        throw std::invalid_argument("schema: out of order: " + std::string(line));
      }
      steps.push_back({version, {}});
    } else if (!steps.empty()) {
      steps.back().sql.append(line).push_back('\n');
    }
    at = end + 1;
  }
  if (steps.empty()) throw std::invalid_argument("schema: no version sections");
  return steps;
}

const std::vector<SchemaStep>& schema_steps() {
  static const std::vector<SchemaStep> steps = parse_schema_steps(schema_text());
  return steps;
}

int latest_schema_version() {
  return schema_steps().back().version;
}

int schema_version(sql::Connection& connection) {
  return static_cast<int>(connection.integer_of("PRAGMA user_version"));
}

void upgrade_schema(sql::Connection& connection, int to_version) {
  if (schema_version(connection) >= to_version) return;
  connection.execute("BEGIN IMMEDIATE");
  try {
    // Read again under the write lock: another program may have upgraded it meanwhile.
    const int from_version = schema_version(connection);
    for (const SchemaStep& step : schema_steps()) {
      if (step.version <= from_version || step.version > to_version) continue;
      connection.execute(step.sql);
      // Part of the same transaction, so a rollback takes the version back together with the
      // tables.
      connection.execute("PRAGMA user_version = " + std::to_string(step.version));
    }
    connection.execute("COMMIT");
  } catch (...) {
    // Called directly because execute() could throw here and replace the error being passed on.
    sqlite3_exec(connection.handle(), "ROLLBACK", nullptr, nullptr, nullptr);
    throw;
  }
}

}  // namespace history
