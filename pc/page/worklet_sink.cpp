#include "pc/page/worklet_sink.h"

#include "pc/audio/band_limited_steps.h"
#include "pc/page/page_bridge.h"

// Called by the page as soon as the module runs, while it still reads the history from the
// browser's storage: the renderer's table (made once, at the first step unless before) is made
// then, not on the way from the start to the first screen or at the first tone.
extern "C" void web_prepare_sound() {
  pc::audio::BandLimitedSteps::build_table();
}

namespace pc::page {
namespace {

std::int64_t samples_of(Nanoseconds t) {
  return audio::sample_at_or_before(t);
}

}  // namespace

WorkletSink::WorkletSink(Mode mode)
    : mode_(mode),
      placement_({samples_of(kLatency), samples_of(kPromptLatency), samples_of(kPromptHold)}) {}

void WorkletSink::write(std::int64_t first, std::span<const std::int16_t> samples) {
  if (mode_ == Mode::recorded) {
    PageBridge::samples(first, 0, samples);
    return;
  }
  if (const auto placed = placement_.place(first, samples)) {
    PageBridge::samples(placed->first, placed->latency, placed->samples);
  }
}

void WorkletSink::heard_now(std::int64_t next) {
  if (mode_ == Mode::played) placement_.heard_now(next);
}

}  // namespace pc::page
