// Another history merged into the learner's, instead of a run.
#include "history/history_file.h"
#include "history/merge.h"
#include "run/modes.h"
#include "run/run_history.h"
#include "run/tell.h"

namespace run {

int run_history_merge(const std::string& name, const RunOptions& options) {
  const std::filesystem::path path = history_path_or_tell(name, options);
  if (path.empty()) return 1;
  // The dereference needs history_merge to be set; launch_with comes here only when it is.
  const std::string from = *options.history_merge;
  try {
    history::sql::Connection history =
        history::open_for_recording(path, !options.history_file.has_value());
    const history::MergeCounts counts = history::merge_history(history, from);
    // A finished merge ends with whatever status print gives, not a fixed 0.
    return print(name, "merged " + from + " into " + path.string() + ": " +
                           history::merge_counts_text(counts) + "\n");
  } catch (const history::OpenProblem& problem) {
    // This problem is told in its own words alone; the two handlers below add both paths to
    // theirs.
    tell(name, problem.what());
  } catch (const history::MergeUncovered& uncovered) {
    tell(name, "cannot merge " + from + " into " + path.string() + ": " + uncovered.what());
  } catch (const history::sql::Error& error) {
    tell(name, "cannot merge " + from + " into " + path.string() + ": " + error.what());
  }
  // Reached only from the handlers above, once the problem has been told.
  return 1;
}

}  // namespace run
