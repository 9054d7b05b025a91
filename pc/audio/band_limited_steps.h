#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace pc::audio {

// A signal made of steps, sampled without aliasing. Each step is added as a windowed-sinc
// impulse at its exact fractional position and reading integrates the impulses, so what comes
// out is the ideal stepped signal low-passed just below half the sample rate: steps keep their
// time to a small fraction of a sample and fold back less than about 90 dB down.
class BandLimitedSteps {
 public:
  // A step at position p touches the samples from p - kHalfWidth + 1 to p + kHalfWidth.
  static constexpr int kHalfWidth = 32;

  // The taps' table is shared, and built once per process (some milliseconds) at the first
  // step unless this built it before. Whoever starts a sound device calls it first, so that the
  // device's thread never waits for it; on a thread of its own, start-up does not wait either.
  static void build_table();

  // Adds a step of `delta` at `whole` + `fraction` samples after the next sample to be read
  // (0 <= fraction < 1); steps less than kHalfWidth - 1 ahead are moved there.
  void add_step(std::int64_t whole, double fraction, double delta);

  // Reads the next `out.size()` samples of the signal.
  void read(std::span<double> out);

  // True when every step added so far has been read out completely.
  bool settled() const { return pending_ == 0; }
  // How many samples from the next one on steps may still change; after them the signal holds
  // its level.
  std::size_t pending() const { return pending_; }
  // The signal's level once settled. Sets it to `level` exactly, so rounding never builds up
  // over hours of steps.
  void settle_to(double level);

 private:
  void make_room(std::size_t taps);

  // Impulse taps still to read, in a ring whose size is a power of two; read taps are left at
  // zero for the steps to come.
  std::vector<double> ring_;
  std::size_t next_ = 0;     // index of the next sample's tap
  std::size_t pending_ = 0;  // taps from next_ on that may be non-zero
  double level_ = 0.0;
};

}  // namespace pc::audio
