#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "pc/audio/files/sound_file_writer.h"
#include "pc/audio/sound_settings.h"
#include "pc/audio/speaker_sound.h"
#include "pc/host/host_machine.h"
#include "pc/host/sound/playback_queue.h"
#include "pc/host/sound/pulse_stream.h"

namespace pc::host {

// The speaker on this computer's sound output: straight to a PulseAudio server where one
// answers, through SDL2 otherwise.
//
// The speaker is rendered from the stamped port events a fixed time behind the clock, so every
// write made by a flow that ran late still sounds exactly at its stamp, and silence costs
// almost nothing to render. On a PulseAudio server, the stream writes silence far ahead and
// sleeps while nothing sounds, and a port write wakes it to write over that silence (see
// PulseStream). Through SDL, the device's callback renders and hands over what it asks for.
// Without a device a thread renders the files alone. The stream is opened at once and kept
// running (silence between tones), so nothing at the start of a tone is ever lost to a waking
// device. Without a device the program runs silent, timing unchanged, and says so once.
//
// The rendered samples also go to the sound files, if any are given: exactly what was
// rendered, on the machine's time axis, whatever the device did.
//
// While the machine is paused its clock stands still, so nothing more is rendered, and the
// device plays silence without taking the rendered samples: a tone cut by the pause goes on
// for exactly the rest of its length afterwards.
class SpeakerOutput : private PortListener, private PulseStream::Feed {
 public:
  struct Options {
    audio::SoundSettings sound;
    std::vector<audio::SoundFileWriter*> files;
    // "pulseaudio" for the PulseAudio server, another name for that SDL audio driver; empty
    // for PulseAudio where a server answers, else SDL's own choice ($SDL_AUDIODRIVER).
    std::string driver;
  };

  // A port write that reaches the renderer at most this long after its stamp sounds exactly
  // at it: the main flow stamps its writes with its deadline however late it woke, so a late
  // wake-up inside this window leaves every edge on its grid (a later one is counted late and
  // sounds as soon as it can).
  static constexpr Nanoseconds kEventWindow = milliseconds(10);
  // Without a device only the WAV is rendered, a step at a time.
  static constexpr Nanoseconds kWavRenderPeriod = milliseconds(100);
  // Room for the callback's own timing jitter.
  static constexpr Nanoseconds kCallbackMargin = 1'500'000;
  // The device's buffer, and the block the callback renders and fills (10.7 ms each): chosen
  // for the latency, not smaller, since every block costs the device and the sound server a
  // wake-up. A key's first sample leaves for the device 12 to 23 ms after its stamp.
  static constexpr int kDeviceBufferSamples = 512;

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

  bool has_device() const { return device_ != 0 || pulse_ != nullptr; }
  // The stream on a PulseAudio server, if that is the device.
  const PulseStream* pulse_stream() const { return pulse_.get(); }
  // For a process about to end: the device stops calling back now and is left to the process's
  // end instead of being closed, which some sound servers make wait until their buffer has
  // played (half a second and more). The WAV and everything else still finish.
  void abandon_device();
  Stats stats() const;
  // Starts the latency figures afresh (after a device's start-up, say).
  void restart_latency_figures();

 private:
  void on_port_write(const PortEvent& event) override;
  void fill(std::int16_t* out, std::size_t count, Nanoseconds heard_in) override;
  bool quiet() override;
  static void audio_callback(void* self, std::uint8_t* stream, int bytes);
  Nanoseconds latency_with(Nanoseconds device_ahead) const;
  bool open_pulse(const std::string& program_name, std::string& why);
  bool open_sdl(const std::string& driver, std::string& why);
  void render_loop();
  void render_up_to(std::int64_t end);
  // The sample up to which every change has arrived.
  std::int64_t ready_to_render() const;

  HostMachine& machine_;
  const Options options_;
  audio::SpeakerSound sound_;
  Nanoseconds configured_latency_ = 0;
  bool listening_ = false;
  std::unique_ptr<PulseStream> pulse_;  // the device, on a PulseAudio server
  std::uint32_t device_ = 0;            // the device through SDL: SDL_AudioDeviceID; 0 when none
  bool sdl_started_ = false;
  bool abandoned_ = false;

  // Rendering, from the callback (or the WAV thread) and at the end.
  std::mutex render_mutex_;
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
