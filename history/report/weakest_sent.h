#pragma once

#include <filesystem>
#include <string>

#include "history/sqlite.h"

namespace history {

// The `count` characters the learner has sent worst (as the report ranks them), worst first:
// what senddrill gives to be sent from the history. Throws sql::Error.
std::string weakest_sent_characters(sql::Connection& connection, int count);

// The same from the history at `path`, read without writing anything. Empty, never a failure,
// when there is nothing to read there: no file, a file of an older version or none of ours, a
// newer one, a damaged one.
std::string weakest_sent_characters(const std::filesystem::path& path, int count);

}  // namespace history
