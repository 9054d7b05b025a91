/*
 * Decides where a run's history goes and hands the run a recorder and a course source to match.
 * The constructor settles this once: with a path it creates a FileRecorder, which then serves both
 * roles, and without one the null members stand in, so callers need no test of their own. After
 * the run, finish() gathers what went wrong into lines for the user.
 */
#include "run/run_history.h"

#include <cstdlib>
#include <utility>

#include "history/history_file.h"
#include "history/report/weakest_sent.h"
#include "run/tell.h"

namespace run {

std::filesystem::path history_path(const RunOptions& options, bool real_machine) {
  if (options.no_history) return {};
  if (options.history_file) return *options.history_file;
  if (!real_machine) return {};
  return history::default_history_path(std::getenv("XDG_DATA_HOME"), std::getenv("HOME"));
}

std::filesystem::path history_path_or_tell(const std::string& program, const RunOptions& options) {
  std::filesystem::path path = history_path(options, true);
  if (path.empty()) {
    tell(program,
         "no place for the history (neither XDG_DATA_HOME nor HOME is set); name it with "
         "--history FILE");
  }
  return path;
}

bool is_on_host(const RunOptions& options) {
  return !options.keys && !options.keys_file;
}

// The path is captured by value, so the returned function may outlive the caller's string; the
// file is read at each call, not here.
std::function<std::string(int count)> weakest_sent_in(const std::filesystem::path& path) {
  return [path](int count) { return history::weakest_sent_characters(path, count); };
}

RunHistory::RunHistory(const std::string& program, const RunOptions& options, bool real_machine,
                       pc::Nanoseconds machine_time) {
  const std::filesystem::path path = history_path(options, real_machine);
  // Stays false when the user chose --no-history or a headless run simply keeps none, so that
  // finish() complains about missing variables just where a default place was expected.
  no_place_ = path.empty() && real_machine && !options.no_history;
  if (path.empty()) return;
  // Back-dates the start to when the machine's clock read zero: with machine_time at 5 000 000 000
  // ns, 5000 ms come off the present time.
  const std::int64_t wall_clock_ms =
      history::FileRecorder::system_clock_ms() - machine_time / 1'000'000;
  // On the simulator the course's clock goes on from the record's end, so that a run goes the
  // same way from the same file whenever it is run.
  history::FileRecorder::Settings settings{
      path, !options.history_file.has_value(),
      history::SessionStarted{program, program_version, wall_clock_ms}};
  settings.course_clock = real_machine ? history::FileRecorder::CourseClock::wall_clock
                                       : history::FileRecorder::CourseClock::record_end;
  file_ = std::make_unique<history::FileRecorder>(std::move(settings));
}

history::Recorder& RunHistory::recorder() {
  if (file_) return *file_;
  return nowhere_;
}

history::CourseSource& RunHistory::course_source() {
  if (file_) return *file_;
  return no_course_;
}

std::vector<std::string> RunHistory::finish() {
  std::vector<std::string> lines;
  std::string course_problem;
  if (file_) {
    std::string not_recorded;
    try {
      file_->finish();
    } catch (const history::NotRecorded& problem) {
      not_recorded = problem.what();
    }
    course_problem = file_->course_problem();
    // A file that could not be opened stops both for one reason: said once.
    const std::string opened = "history not recorded: ";
    // If the course problem is "X" and the recorder says "history not recorded: X", one joint line
    // replaces two; any other difference in wording keeps them separate.
    if (!course_problem.empty() && not_recorded == opened + course_problem) {
      lines.push_back(history_and_course_not_run_line(course_problem));
      return lines;
    }
    if (!not_recorded.empty()) lines.push_back(not_recorded);
  } else if (no_course_.requested()) {
    course_problem = no_course_.why();
  }
  if (no_place_) {
    lines.push_back(
        "history not recorded: neither XDG_DATA_HOME nor HOME is set (name a file with "
        "--history FILE)");
  }
  if (!course_problem.empty()) {
    lines.push_back(course_not_run_line(course_problem));
  }
  return lines;
}

}  // namespace run
