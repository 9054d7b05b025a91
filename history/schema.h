#pragma once

#include <string>
#include <vector>

#include "history/sqlite.h"

namespace history {

// One section of schema.sql: what takes a database from version - 1 to `version`.
struct SchemaStep {
  int version = 0;
  std::string sql;
};

// The sections of `text` in order, each headed by a line "-- version N" (N counting from 1 without
// gaps). Throws std::invalid_argument for a file that is not laid out so.
std::vector<SchemaStep> parse_schema_steps(std::string_view text);

// The embedded schema's steps, and the version they lead to.
const std::vector<SchemaStep>& schema_steps();
int latest_schema_version();

int schema_version(sql::Connection& connection);

// Brings the database up to `to_version` in place: every step above its user_version, in one
// write transaction with the new user_version. A database at or above `to_version` is left as it
// is.
void upgrade_schema(sql::Connection& connection, int to_version = latest_schema_version());

}  // namespace history
