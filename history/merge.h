#pragma once

#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "history/sqlite.h"

namespace history {

// What a merge did, in sessions.
struct MergeCounts {
  int added = 0;    // not in the history before
  int updated = 0;  // there, but the merged file had more of them
  int kept = 0;     // there already, as much of them or more
};

// A table of the history that no merge rule covers (see merge_history).
class MergeUncovered : public std::logic_error {
 public:
  using std::logic_error::logic_error;
};

// Merges the history at `source` into `target` (a history open for recording), in one
// transaction, so that nothing of either is lost and merging the same file again changes
// nothing. The file is checked as open_checked_for_reading checks it (OpenProblem) and only
// read: a copy of it is brought to the latest schema in memory.
//
// The unit is the session, known by its uid. A session the history lacks is added whole; one it
// has is taken whole from the side that recorded more events of it (then more rows), since two
// copies of one session are always the same record at two moments. A session's rows are every
// table that reaches `sessions` through one chain of foreign keys, each to its parent's INTEGER
// PRIMARY KEY: copied with new ids, their references moved with them. A table of the schema
// that is neither throws MergeUncovered before anything is written: a new table joins the merge
// by its foreign key to its session's rows, or by a rule of its own here.
MergeCounts merge_history(sql::Connection& target, const std::filesystem::path& source);

// The tables of the history open on `connection` (its main database), by name: those the merge
// must cover.
std::vector<std::string> table_names(sql::Connection& connection);

// "N sessions added, N brought up to date, N already there".
std::string merge_counts_text(const MergeCounts& counts);

}  // namespace history
