// The web pages keep no history (a page has no file to keep it in): the logs the programs call
// link against this recorder, which is never made there.
#include "history/recorder.h"

namespace history {

std::int64_t Recorder::system_clock_ms() {
  return 0;
}

Recorder::Recorder(Settings settings) : wall_clock_(std::move(settings.wall_clock)) {}

Recorder::~Recorder() = default;

void Recorder::record(Event) {}

void Recorder::flush() {}

std::string Recorder::finish() {
  finishing_ = true;
  writing_ = false;
  return problem_;
}

void Recorder::run(const Settings&) {}

}  // namespace history
