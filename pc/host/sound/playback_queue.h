#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace pc::host {

// Rendered samples waiting for an audio device, and the pacing that keeps the latency fixed
// although the device's clock and ours differ a little: when the stream strays from where it
// should be, silence is left out or added, and only inside silence, so no tone is moved or
// shortened. Not thread-safe: the owner locks.
class PlaybackQueue {
 public:
  // The stream is brought back when it strays more than this many samples (1 ms)...
  static constexpr double kDriftLimit = 48.0;
  // ...and only where at least this much silence follows.
  static constexpr std::size_t kSilenceGuard = 32;

  explicit PlaybackQueue(std::size_t capacity);

  // Appends rendered samples, the first of them being sample `first`; what follows on from
  // what came before. When full, the oldest samples go (the device has stopped taking sound).
  void push(std::int64_t first, std::span<const std::int16_t> samples);

  struct Block {
    bool ready = false;      // false until something was rendered: the block is silence
    std::int64_t first = 0;  // the sample the block starts with (silence added counts before it)
    // How much of the block, from its start, is as it should be heard. Where too little was
    // rendered (an underrun) in the middle of a sound, only what was: the rest of the block is
    // silence that takes nothing from the queue, a hole in the tone for a device that plays it
    // (one that need not take a whole block leaves it out). In silence, the whole block.
    std::size_t filled = 0;
  };
  // The next fill aims at its `wanted` at once, as the first one does (the latency changed),
  // leaving out silence where it is late and adding silence where it is early; never inside a
  // sound, which goes on and is paced in the silence after it.
  void reaim() { playing_ = false; }
  // For a device that need not take whole blocks (a stream written by position, while it writes
  // in small steps): a block short of rendered samples is short in silence too, instead of made
  // up with silence that would move what follows.
  void set_short_blocks(bool short_blocks) { short_blocks_ = short_blocks; }
  // Fills `count` samples for the device, aiming to start at sample `wanted`.
  Block fill(std::int16_t* out, std::size_t count, std::int64_t wanted);

  // Whether every sample held is silence.
  bool silent() const { return silent_run(size_) == size_; }

  std::uint64_t underruns() const { return underruns_; }
  std::uint64_t samples_dropped() const { return dropped_; }
  std::uint64_t samples_inserted() const { return inserted_; }
  // Silence played in silence for want of rendered samples: what follows is heard that much
  // later, until the pacing takes it back.
  std::uint64_t samples_short() const { return short_; }
  std::size_t size() const { return size_; }

 private:
  // Brings the stream back towards sample `wanted` in silence: drops what is late, or gives the
  // silence to add at the start of a block of `count`.
  std::size_t pace(std::int64_t wanted, std::size_t count);
  std::size_t drop(std::size_t n);
  std::size_t silent_run(std::size_t limit) const;
  std::int16_t& at(std::size_t i) { return ring_[(start_ + i) % ring_.size()]; }
  std::int16_t at(std::size_t i) const { return ring_[(start_ + i) % ring_.size()]; }

  std::vector<std::int16_t> ring_;
  std::size_t start_ = 0;
  std::size_t size_ = 0;
  std::int64_t first_ = 0;  // sample number of the oldest sample held
  bool playing_ = false;
  bool last_played_silent_ = true;
  bool short_blocks_ = false;
  double drift_ = 0.0;  // smoothed samples between where the stream is and where it should be
  std::uint64_t underruns_ = 0;
  std::uint64_t dropped_ = 0;
  std::uint64_t inserted_ = 0;
  std::uint64_t short_ = 0;
};

}  // namespace pc::host
