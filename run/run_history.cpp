#include "run/run_history.h"

#include <cstdlib>

#include "history/history_file.h"
#include "history/report/weakest_sent.h"

namespace run {

std::filesystem::path history_path(const RunOptions& options, bool real_machine) {
  if (options.no_history) return {};
  if (options.history_file) return *options.history_file;
  if (!real_machine) return {};
  return history::default_history_path(std::getenv("XDG_DATA_HOME"), std::getenv("HOME"));
}

bool is_on_host(const RunOptions& options) {
  return !options.keys && !options.keys_file;
}

std::function<std::string(int count)> weakest_sent_in(const std::filesystem::path& path) {
  return [path](int count) { return history::weakest_sent_characters(path, count); };
}

RunHistory::RunHistory(const std::string& program, const RunOptions& options, bool real_machine,
                       pc::Nanoseconds machine_time) {
  const std::filesystem::path path = history_path(options, real_machine);
  no_place_ = path.empty() && real_machine && !options.no_history;
  if (path.empty()) return;
  const std::int64_t wall_clock_ms =
      history::FileRecorder::system_clock_ms() - machine_time / 1'000'000;
  file_ = std::make_unique<history::FileRecorder>(history::FileRecorder::Settings{
      path, !options.history_file.has_value(),
      history::SessionStarted{program, program_version, wall_clock_ms}});
}

history::Recorder& RunHistory::recorder() {
  if (file_) return *file_;
  return nowhere_;
}

std::vector<std::string> RunHistory::finish() {
  std::vector<std::string> lines;
  if (file_) {
    try {
      file_->finish();
    } catch (const history::NotRecorded& problem) {
      lines.emplace_back(problem.what());
    }
  }
  if (no_place_) {
    lines.push_back(
        "history not recorded: neither XDG_DATA_HOME nor HOME is set (name a file with "
        "--history FILE)");
  }
  return lines;
}

}  // namespace run
