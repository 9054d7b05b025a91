#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "pc/audio/sound_settings.h"
#include "pc/audio/sound_sink.h"
#include "pc/audio/speaker_sound.h"
#include "pc/host/host_machine.h"
#include "pc/host/sound/device_sink.h"
#include "pc/host/sound/playback_queue.h"
#include "pc/host/sound/sound_file_thread.h"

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
// what was rendered, on the machine's time axis, whatever the device did. With a device that
// plays they are written on a thread of their own, off the device's.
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
  // The window while prompt: after a write to be heard at once (Machine::out_heard_now), on a
  // device that can write in small steps, the sound is rendered this close behind the clock
  // and played at a few milliseconds' latency, the silence before it left out. It covers the
  // following writes of the same flow made at their deadlines (an element's end), which an
  // unloaded machine wakes for well inside it. Prompt until nothing has sounded for kPromptHold;
  // then the window, and the latency, are the usual ones again (silence added in silence).
  static constexpr Nanoseconds kPromptWindow = 500'000;
  // Its room for the device's timing: a prompt device writes every millisecond, and a block
  // short of what was rendered is written short, the rest following at the next.
  static constexpr Nanoseconds kPromptMargin = 500'000;
  static constexpr Nanoseconds kPromptHold = milliseconds(150);

  struct Stats {
    bool device = false;
    std::uint64_t callbacks = 0;
    std::uint64_t underruns = 0;         // callbacks that found too little rendered
    std::uint64_t late_changes = 0;      // writes that reached the renderer after their time
    std::uint64_t samples_dropped = 0;   // silence left out to keep the latency fixed
    std::uint64_t samples_inserted = 0;  // silence added to keep the latency fixed
    std::uint64_t samples_short = 0;     // silence played in silence for want of samples
    Nanoseconds configured_latency = 0;  // from a stamp to the sound leaving the device
    Nanoseconds prompt_latency = 0;      // the same while prompt; 0 where the device cannot be
    std::uint64_t prompt_starts = 0;     // times it went prompt
    Nanoseconds latency_min = 0;         // measured over the callbacks
    Nanoseconds latency_max = 0;
    double latency_mean = 0.0;
    Nanoseconds longest_fill = 0;  // the longest a block waited for its rendering (and files)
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
  bool prompt() override;
  // On the device's thread, with the queue's lock held: from the usual latency to the prompt
  // one or back, in silence.
  void set_prompt(bool prompt);
  // The sink that plays, or none (with the reason in `notices`).
  std::unique_ptr<DeviceSink> open_device(std::ostream& notices, const std::string& program_name);
  void render_up_to(std::int64_t end);
  // The sample up to which every change has arrived by machine time `now`.
  std::int64_t ready_to_render(Nanoseconds now) const;

  HostMachine& machine_;
  const Options options_;
  // The renderer's table, built beside the device's opening and the first screen; the device's
  // first block waits for it if it comes first.
  std::jthread table_;
  audio::SpeakerSound sound_;
  bool listening_ = false;

  // With a device that plays, the files are written on a thread of their own.
  std::unique_ptr<SoundFileThread> file_thread_;
  audio::SoundSink* record_ = nullptr;  // the files, or their thread

  // Rendering, from the device's thread and at the end.
  std::mutex render_mutex_;
  std::vector<std::int16_t> rendered_;

  // Rendered samples on their way to the device, and the device's figures.
  mutable std::mutex queue_mutex_;
  PlaybackQueue queue_;
  Nanoseconds configured_latency_ = 0;
  Nanoseconds prompt_latency_ = 0;
  // The pace now (written by the device's thread under the queue's lock, read by it without).
  bool prompt_ = false;
  Nanoseconds window_ = kEventWindow;
  Nanoseconds latency_ = 0;
  Nanoseconds sounded_at_ = 0;  // when something last sounded or was waiting to
  std::uint64_t prompt_starts_ = 0;
  std::atomic<bool> prompt_wanted_{false};
  std::uint64_t callbacks_ = 0;
  std::uint64_t latency_count_ = 0;
  double latency_sum_ = 0.0;
  Nanoseconds latency_min_ = 0;
  Nanoseconds latency_max_ = 0;
  Nanoseconds longest_fill_ = 0;

  std::string notice_;
  std::unique_ptr<DeviceSink> device_;  // last: it asks for everything above
};

}  // namespace pc::host
