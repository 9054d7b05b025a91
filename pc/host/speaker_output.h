#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "pc/audio/playback_queue.h"
#include "pc/audio/sound_file_writer.h"
#include "pc/audio/sound_settings.h"
#include "pc/audio/speaker_sound.h"
#include "pc/host/host_machine.h"

namespace pc::host {

// The speaker on this computer's sound output, through SDL2.
//
// A render thread renders the speaker from the stamped port events a fixed time behind the
// clock, so every write made by a flow that ran late still sounds exactly at its stamp; the
// audio callback only drains what was rendered. The device is opened at once and kept running
// (silence between tones), so nothing at the start of a tone is ever lost to a waking device.
// Without a device the program runs silent, timing unchanged, and says so once.
//
// The rendered samples also go to the sound files, if any are given: exactly what was
// rendered, on the machine's time axis, whatever the device did.
//
// While the machine is paused its clock stands still, so nothing more is rendered, and the
// device plays silence without taking the rendered samples: a tone cut by the pause goes on
// for exactly the rest of its length afterwards.
class SpeakerOutput {
 public:
  struct Options {
    audio::SoundSettings sound;
    std::vector<audio::SoundFileWriter*> files;
    std::string driver;  // SDL audio driver; empty for SDL's own choice
  };

  // A port write reaches the renderer at most this long after its stamp: the main flow keeps
  // its deadline as its stamp for up to HostMachine::kDeadlineGrace after waking, and a
  // thread's wake-up takes the rest.
  static constexpr Nanoseconds kEventWindow = milliseconds(7);
  static constexpr Nanoseconds kRenderPeriod = milliseconds(2);
  // Room for the callback's own timing jitter.
  static constexpr Nanoseconds kCallbackMargin = 1'500'000;
  // The device's buffer, and the block the callback fills (2.7 ms each).
  static constexpr int kDeviceBufferSamples = 128;

  struct Stats {
    bool device = false;
    std::uint64_t callbacks = 0;
    std::uint64_t underruns = 0;         // callbacks that found too little rendered
    std::uint64_t late_changes = 0;      // writes that reached the renderer after their time
    std::uint64_t samples_dropped = 0;   // silence left out to keep the latency fixed
    std::uint64_t samples_inserted = 0;  // silence added to keep the latency fixed
    Nanoseconds configured_latency = 0;  // from a stamp to the sound leaving the device
    Nanoseconds latency_min = 0;         // measured over the callbacks
    Nanoseconds latency_max = 0;
    double latency_mean = 0.0;
  };

  // Starts sound on `machine`. Notices (no device) go to `notices`, prefixed with the program
  // name.
  SpeakerOutput(HostMachine& machine, const Options& options, std::ostream& notices,
                const std::string& program_name);
  ~SpeakerOutput();
  SpeakerOutput(const SpeakerOutput&) = delete;
  SpeakerOutput& operator=(const SpeakerOutput&) = delete;

  bool has_device() const { return device_ != 0; }
  Stats stats() const;
  // Starts the latency figures afresh (after a device's start-up, say).
  void restart_latency_figures();

 private:
  static void audio_callback(void* self, std::uint8_t* stream, int bytes);
  bool open_device(const std::string& driver, std::string& why);
  void render_loop();
  void render_up_to(std::int64_t end);
  void fill(std::int16_t* out, std::size_t count);

  HostMachine& machine_;
  const Options options_;
  audio::SpeakerSound sound_;
  const Nanoseconds configured_latency_;
  bool listening_ = false;
  std::uint32_t device_ = 0;  // SDL_AudioDeviceID; 0 when silent
  bool sdl_started_ = false;

  // Render thread.
  std::vector<std::int16_t> rendered_;
  std::mutex thread_mutex_;
  std::condition_variable thread_wake_;
  bool stopping_ = false;

  // Rendered samples on their way to the device, and the callback's figures.
  mutable std::mutex queue_mutex_;
  audio::PlaybackQueue queue_;
  std::uint64_t callbacks_ = 0;
  std::uint64_t latency_count_ = 0;
  double latency_sum_ = 0.0;
  Nanoseconds latency_min_ = 0;
  Nanoseconds latency_max_ = 0;

  std::thread render_thread_;  // last: starts once everything above exists
};

}  // namespace pc::host
