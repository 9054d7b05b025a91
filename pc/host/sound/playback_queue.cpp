/*
 * Holds rendered samples in a ring, numbered so that a block can be matched to the sample the
 * device wants. fill() first has pace() drop or add silence, then copies what is queued and makes
 * up a shortfall with zeros. drop() and fill() move start_, size_ and first_ together, which keeps
 * first_ the number of the oldest sample held.
 */
#include "pc/host/sound/playback_queue.h"

#include <algorithm>

namespace pc::host {

PlaybackQueue::PlaybackQueue(std::size_t capacity) : ring_(std::max<std::size_t>(capacity, 1)) {}

void PlaybackQueue::push(std::int64_t first, std::span<const std::int16_t> samples) {
  // Only an empty queue takes its numbering from the caller; otherwise the samples are taken to
  // follow on.
  if (size_ == 0) first_ = first;
  for (const std::int16_t sample : samples) {
    if (size_ == ring_.size()) drop(1);
    at(size_) = sample;
    ++size_;
  }
}

std::size_t PlaybackQueue::drop(std::size_t n) {
  n = std::min(n, size_);
  start_ = (start_ + n) % ring_.size();
  size_ -= n;
  first_ += static_cast<std::int64_t>(n);
  dropped_ += n;
  return n;
}

std::size_t PlaybackQueue::silent_run(std::size_t limit) const {
  std::size_t n = 0;
  while (n < size_ && n < limit && at(n) == 0) ++n;
  return n;
}

std::size_t PlaybackQueue::pace(std::int64_t wanted, std::size_t count) {
  const auto gap = static_cast<double>(wanted - first_);
  if (!playing_) {
    // The first block sets the latency, leaving out silence only: a tone that was already
    // due starts late rather than cut (and the drift is made up in the next silence).
    playing_ = true;
    drift_ = 0.0;
    if (gap > 0) drop(silent_run(static_cast<std::size_t>(gap)));
    return gap < 0 ? std::min(count, static_cast<std::size_t>(-gap)) : 0;
  }
  // Moves a sixteenth of the way per block, so jitter is smoothed out: from 0, a steady gap of 100
  // passes 48 at the eleventh block.
  drift_ += (gap - drift_) / 16.0;
  if (drift_ > kDriftLimit) {
    // The guard stays queued: a drift of 60 before 50 silent samples drops 18 and leaves 32.
    const std::size_t run = silent_run(static_cast<std::size_t>(drift_) + kSilenceGuard);
    if (run > kSilenceGuard) drift_ -= static_cast<double>(drop(run - kSilenceGuard));
  } else if (drift_ < -kDriftLimit && last_played_silent_ &&
             silent_run(kSilenceGuard) == kSilenceGuard) {
    // At most half the block is added: a drift of -100 in a block of 128 adds 64 and leaves -36.
    const std::size_t inserted = std::min(count / 2, static_cast<std::size_t>(-drift_));
    drift_ += static_cast<double>(inserted);
    return inserted;
  }
  return 0;
}

PlaybackQueue::Block PlaybackQueue::fill(std::int16_t* out, std::size_t count,
                                         std::int64_t wanted) {
  if (!playing_ && size_ == 0) {
    // The device came up before the first render.
    std::fill(out, out + count, std::int16_t{0});
    return {false, 0, count};
  }
  const std::size_t inserted = pace(wanted, count);
  inserted_ += inserted;
  std::fill(out, out + inserted, std::int16_t{0});
  const std::size_t wanted_samples = count - inserted;
  const std::size_t taken = std::min(wanted_samples, size_);
  for (std::size_t i = 0; i < taken; ++i) out[inserted + i] = at(i);
  start_ = (start_ + taken) % ring_.size();
  size_ -= taken;
  first_ += static_cast<std::int64_t>(taken);
  std::size_t filled = count;
  if (taken < wanted_samples) {
    ++underruns_;
    // Silence after silence is silence; after sound it would be a hole in a tone.
    const bool in_sound = taken > 0 ? out[inserted + taken - 1] != 0 : !last_played_silent_;
    if (in_sound || short_blocks_) {
      filled = inserted + taken;
    } else {
      short_ += wanted_samples - taken;
    }
    std::fill(out + inserted + taken, out + count, std::int16_t{0});
  }
  if (filled > 0) last_played_silent_ = out[filled - 1] == 0;
  // first_ is already past the samples taken, so stepping back over them and the added silence
  // gives the block's start.
  return {true, first_ - static_cast<std::int64_t>(inserted + taken), filled};
}

}  // namespace pc::host
