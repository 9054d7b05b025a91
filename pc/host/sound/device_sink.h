#pragma once

#include <cstddef>
#include <cstdint>

#include "pc/machine_time.h"

namespace pc::host {

// What a sound device asks of the speaker's renderer, from the device's own thread.
class DeviceFeed {
 public:
  virtual ~DeviceFeed() = default;
  // Fills `count` samples; the first is heard `heard_in` from now. Returns how many of them, from
  // the first, are sound as rendered: where too little was rendered the rest is silence, which a
  // device that need not take a whole block leaves out (so no tone is broken by it).
  virtual std::size_t fill(std::int16_t* out, std::size_t count, Nanoseconds heard_in) = 0;
  // Renders what is ready, and says whether nothing sounds and nothing is waiting to: silence
  // may then be played ahead without asking.
  virtual bool quiet() = 0;
  // Whether the device should now keep its prompt pace (DeviceSink::prompt_ahead): asked before
  // each block, it takes up a write to be heard at once that came since.
  virtual bool prompt() { return false; }
};

// A back end of the speaker: asks its feed for samples, on a thread of its own and at its own
// pace, and plays them (PulseAudio, SDL), or only keeps the feed rendering (the file-only sink,
// for a run with sound files and no device). Its constructor opens it, or throws
// std::runtime_error with the reason.
class DeviceSink {
 public:
  virtual ~DeviceSink() = default;

  // Whether what the feed gives is heard.
  virtual bool plays() const = 0;
  // How far ahead of what is heard the device takes its samples: its share of the latency.
  virtual Nanoseconds ahead() const = 0;
  // The same at its prompt pace, for sound to be heard at once (Machine::out_heard_now): a
  // device that writes in small steps as the sound is rendered. 0 for one that cannot.
  virtual Nanoseconds prompt_ahead() const { return 0; }
  // Starts asking the feed; everything the feed reads is in place by then.
  virtual void start() = 0;
  // From any flow, cheap and safe with locks held: something may sound; `at_once` when it is
  // to be heard at once, which wakes a sounding device too.
  virtual void wake(bool /*at_once*/) {}
  // Asks the feed for nothing more from now on.
  virtual void stop() = 0;
  // As stop(), for a process about to end: the device is then left to the process's end instead
  // of being closed, which some sound servers make wait until their buffer has played.
  virtual void abandon() { stop(); }
};

}  // namespace pc::host
