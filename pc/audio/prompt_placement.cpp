#include "pc/audio/prompt_placement.h"

#include <algorithm>

namespace pc::audio {

PromptPlacement::PromptPlacement(const Latencies& latencies)
    : latencies_(latencies), latency_(latencies.usual) {}

void PromptPlacement::heard_now(std::int64_t next) {
  // As short as the silence since the last sound allows: `next` plays after it.
  latency_ = std::clamp(last_played_at_ + 1 - next, latencies_.prompt, latency_);
  last_sound_ = std::max(last_sound_, next - 1);
}

std::optional<PromptPlacement::Placed> PromptPlacement::place(
    std::int64_t first, std::span<const std::int16_t> samples) {
  const auto sounds = [](std::int16_t s) { return s != 0; };
  const auto begin = std::find_if(samples.begin(), samples.end(), sounds);
  // Where the block's sound begins (its end when it is silent throughout).
  const std::int64_t at = first + (begin - samples.begin());
  if (latency_ != latencies_.usual && at - last_sound_ - 1 >= latencies_.hold) {
    latency_ = latencies_.usual;
  }
  if (begin == samples.end()) return std::nullopt;
  const auto end = std::find_if(samples.rbegin(), samples.rend(), sounds).base();
  last_sound_ = first + (end - samples.begin()) - 1;
  last_played_at_ = last_sound_ + latency_;
  return Placed{at, latency_, std::span<const std::int16_t>(begin, end)};
}

}  // namespace pc::audio
