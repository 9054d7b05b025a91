#pragma once

// What the history's tests share: databases at a given schema version, files of SQL rows, and
// work done as a user whom file permissions bind.

#include <filesystem>
#include <functional>
#include <string>

#include "history/sqlite.h"

namespace history::testing {

// A new database at `path` upgraded to `version` (0: empty).
sql::Connection database_at_version(const std::filesystem::path& path, int version);

// The rows of a query on the file at `path`, one line each, columns separated by '|' (NULL for
// none).
std::string rows(const std::filesystem::path& path, const std::string& query);

// The text of a file in history/testdata.
std::string testdata(const std::string& name);

// Runs `work` where write permissions hold: directly for a user other than root, else in a
// child process as nobody. Gives its result (0 to 255), or -1 when the child did not end so.
int run_unprivileged(const std::function<int()>& work);

}  // namespace history::testing
