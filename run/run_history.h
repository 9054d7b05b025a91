#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "history/file_recorder.h"
#include "history/recorder.h"
#include "pc/machine_time.h"
#include "run/run_options.h"

namespace run {

// Where a run's history goes: --history, or, on the real machine, the default place. Empty with
// --no-history, for a headless run without --history, and when there is no default place.
std::filesystem::path history_path(const RunOptions& options, bool real_machine);
// Whether the options ask for a run on the real machine (the terminal or a window), not
// headless.
bool is_on_host(const RunOptions& options);
// The weakest characters sent, read from the history at `path` when asked (empty: none kept).
std::function<std::string(int count)> weakest_sent_in(const std::filesystem::path& path);

// The history a report or a merge works on, as history_path() finds it on the real machine;
// empty, once it has told the user so, where there is no place for it.
std::filesystem::path history_path_or_tell(const std::string& program, const RunOptions& options);

// The learner's history of one run: recorded in its file on a thread of its own, or kept
// nowhere.
class RunHistory {
 public:
  // For a session that began `machine_time` ago.
  RunHistory(const std::string& program, const RunOptions& options, bool real_machine,
             pc::Nanoseconds machine_time);

  history::Recorder& recorder();
  // Where the drill's course reads its record: the file, or nowhere.
  history::CourseSource& course_source();
  // Once the program is done: waits for the history to be written; what was not recorded, and
  // why a course asked for could not be run, one line each.
  std::vector<std::string> finish();

 private:
  std::unique_ptr<history::FileRecorder> file_;
  history::NullRecorder nowhere_;
  history::NoCourseSource no_course_{"no history is kept"};
  bool no_place_ = false;  // kept nowhere only because there is no default place
};

}  // namespace run
