#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <ostream>
#include <string>
#include <vector>

#include "pc/audio/sound_settings.h"
#include "pc/audio/sound_sink.h"
#include "pc/audio/speaker_sound.h"
#include "pc/host/host_machine.h"
#include "pc/host/sound/device_sink.h"
#include "pc/host/sound/playback_queue.h"

namespace pc::host {

// The speaker on this computer's sound output: straight to a PulseAudio server where one
// answers, through SDL2 otherwise.
//
// The speaker is rendered from the stamped port events a fixed time behind the clock, so every
// write made by a flow that ran late still sounds exactly at its stamp, and silence costs
// almost nothing to render. The device sink asks for the samples on its own thread, at its own
// pace (see PulseSink, SdlSink); with no device but sound files, the file-only sink keeps the
// rendering going. The device is opened at once and kept running (silence between tones), so
// nothing at the start of a tone is ever lost to a waking device. Without a device the program
// runs silent, timing unchanged, and says so once.
//
// The rendered samples also go to the record sink (the sound files), if there is one: exactly
// what was rendered, on the machine's time axis, whatever the device did.
//
// While the machine is paused its clock stands still, so nothing more is rendered, and the
// device plays silence without taking the rendered samples: a tone cut by the pause goes on
// for exactly the rest of its length afterwards.
class SpeakerOutput : private PortListener, private DeviceFeed {
 public:
  struct Options {
    audio::SoundSettings sound;
    // Where everything rendered also goes (the sound files); none when null.
    audio::SoundSink* record = nullptr;
    // "pulseaudio" for the PulseAudio server, another name for that SDL audio driver; empty
    // for PulseAudio where a server answers, else SDL's own choice ($SDL_AUDIODRIVER).
    std::string driver;
    // Opens SdlSink on `driver` (or throws std::runtime_error): SDL lives in a module that
    // only the runs that use it load. None: SDL is not tried.
    std::function<std::unique_ptr<DeviceSink>(DeviceFeed&, const std::string& driver)> open_sdl;
  };

  // A port write that reaches the renderer at most this long after its stamp sounds exactly
  // at it: the main flow stamps its writes with its deadline however late it woke, so a late
  // wake-up inside this window leaves every edge on its grid (a later one is counted late and
  // sounds as soon as it can).
  static constexpr Nanoseconds kEventWindow = milliseconds(10);
  // Room for the device's own timing jitter.
  static constexpr Nanoseconds kCallbackMargin = 1'500'000;

  struct Stats {
    bool device = false;
    std::uint64_t callbacks = 0;
    std::uint64_t underruns = 0;         // callbacks that found too little rendered
    std::uint64_t late_changes = 0;      // writes that reached the renderer after their time
    std::uint64_t samples_dropped = 0;   // silence left out to keep the latency fixed
    std::uint64_t samples_inserted = 0;  // silence added to keep the latency fixed
    std::uint64_t samples_short = 0;     // silence played in silence for want of samples
    Nanoseconds configured_latency = 0;  // from a stamp to the sound leaving the device
    Nanoseconds latency_min = 0;         // measured over the callbacks
    Nanoseconds latency_max = 0;
    double latency_mean = 0.0;
  };

  // Starts sound on `machine`. Notices (no device) go to `notices`, prefixed with the program
  // name.
  SpeakerOutput(HostMachine& machine, const Options& options, std::ostream& notices,
                const std::string& program_name);
  ~SpeakerOutput() override;
  SpeakerOutput(const SpeakerOutput&) = delete;
  SpeakerOutput& operator=(const SpeakerOutput&) = delete;

  bool has_device() const { return device_ && device_->plays(); }
  // The sink that plays the speaker (PulseSink, SdlSink), or keeps the files rendering; null
  // with neither.
  const DeviceSink* device() const { return device_.get(); }
  // What it told the user, without the program's name ("no audio device (...); running
  // silent"), for the front end to show too; empty when it plays.
  const std::string& notice() const { return notice_; }
  // For a process about to end: the device stops asking now and is left to the process's end
  // (see DeviceSink::abandon). The files and everything else still finish.
  void abandon_device();
  Stats stats() const;
  // Starts the latency figures afresh (after a device's start-up, say).
  void restart_latency_figures();

 private:
  void on_port_write(const PortEvent& event) override;
  std::size_t fill(std::int16_t* out, std::size_t count, Nanoseconds heard_in) override;
  bool quiet() override;
  // The sink that plays, or none (with the reason in `notices`).
  std::unique_ptr<DeviceSink> open_device(std::ostream& notices, const std::string& program_name);
  void render_up_to(std::int64_t end);
  // The sample up to which every change has arrived by machine time `now`.
  static std::int64_t ready_to_render(Nanoseconds now, std::int64_t lookahead);

  HostMachine& machine_;
  const Options options_;
  audio::SpeakerSound sound_;
  bool listening_ = false;

  // Rendering, from the device's thread and at the end.
  std::mutex render_mutex_;
  std::vector<std::int16_t> rendered_;

  // Rendered samples on their way to the device, and the device's figures.
  mutable std::mutex queue_mutex_;
  PlaybackQueue queue_;
  Nanoseconds configured_latency_ = 0;
  std::uint64_t callbacks_ = 0;
  std::uint64_t latency_count_ = 0;
  double latency_sum_ = 0.0;
  Nanoseconds latency_min_ = 0;
  Nanoseconds latency_max_ = 0;

  std::string notice_;
  std::unique_ptr<DeviceSink> device_;  // last: it asks for everything above
};

}  // namespace pc::host
