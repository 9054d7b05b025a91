#pragma once

#include <cstdint>
#include <optional>
#include <span>

namespace pc::audio {

// Where a sink that plays each block at a latency of its own choosing (a page's worklet) puts
// the sound: every sample at the usual latency, which leaves room for late wake-ups; after a
// write to be heard at once (a key's tone) at a shorter one, the silence before it left out,
// until nothing has sounded for `hold`, when the usual latency comes back by adding silence in
// silence. Only silence is ever left out or added, so sounded samples keep their order and
// never overlap, and each keeps its distance from the samples of its own latency.
class PromptPlacement {
 public:
  struct Latencies {
    std::int64_t usual = 0;  // in samples, as the rest
    std::int64_t prompt = 0;
    std::int64_t hold = 0;
  };
  explicit PromptPlacement(const Latencies& latencies);

  // A write to be heard at once came, with every sample before `next` placed.
  void heard_now(std::int64_t next);

  // Sound of a block (blocks come in order), trimmed of the silence at its ends, and the
  // latency it plays at: sample n at n + latency. None when the block is silent.
  struct Placed {
    std::int64_t first = 0;
    std::int64_t latency = 0;
    std::span<const std::int16_t> samples;
  };
  std::optional<Placed> place(std::int64_t first, std::span<const std::int16_t> samples);

  std::int64_t latency() const { return latency_; }

 private:
  const Latencies latencies_;
  std::int64_t latency_;
  // The last sample that sounded, or before which a write to be heard at once came: the hold
  // counts from it.
  std::int64_t last_sound_ = -1;
  // Where the last sample that sounded plays.
  std::int64_t last_played_at_ = -1;
};

}  // namespace pc::audio
