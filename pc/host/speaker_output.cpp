#include "pc/host/speaker_output.h"

#include <SDL.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>

#include "pc/audio/sample_clock.h"

namespace pc::host {
namespace {

using audio::kSampleRate;

// One second of rendered sound waiting for the device is plenty; beyond that the device has
// stopped taking it.
constexpr std::size_t kRingCapacity = kSampleRate;
// The stream is brought back to its fixed latency when it strays more than this...
constexpr double kDriftLimit = kSampleRate / 1000.0;
// ...and only inside silence at least this long, so no tone is moved or shortened.
constexpr std::size_t kSilenceGuard = 32;

Nanoseconds samples_to_time(std::int64_t n) {
  return n * kNanosecondsPerSecond / kSampleRate;
}

}  // namespace

SpeakerOutput::SpeakerOutput(HostMachine& machine, const Options& options, std::ostream& notices,
                             const std::string& program_name)
    : machine_(machine),
      options_(options),
      sound_(options.sound),
      // The window for late writes, the renderer's own look-ahead, one render period, the
      // callback's margin, the block being filled and the device's buffer playing before it.
      configured_latency_(kEventWindow + kRenderPeriod + kCallbackMargin +
                          samples_to_time(sound_.lookahead() + 2 * kDeviceBufferSamples)) {
  std::string why;
  if (!open_device(options.driver, why)) {
    notices << program_name << ": no audio device (" << why << "); running silent\n";
    notices.flush();
  }
  stats_.device = has_device();
  stats_.configured_latency = configured_latency_;
  if (has_device() || options_.wav) {
    ring_.resize(has_device() ? kRingCapacity : 0);
    machine_.add_port_listener(&sound_);
    listening_ = true;
    render_thread_ = std::thread([this] { render_loop(); });
  }
  if (has_device()) SDL_PauseAudioDevice(device_, 0);
}

SpeakerOutput::~SpeakerOutput() {
  if (listening_) machine_.remove_port_listener(&sound_);
  if (render_thread_.joinable()) {
    {
      std::lock_guard lock(thread_mutex_);
      stopping_ = true;
    }
    thread_wake_.notify_all();
    render_thread_.join();
    // Everything has been written by now: render the rest, tails included.
    render_up_to(audio::sample_at_or_before(machine_.real_now()) + 2 * sound_.lookahead());
  }
  if (device_ != 0) SDL_CloseAudioDevice(device_);
  if (sdl_started_) {
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    if (SDL_WasInit(0) == 0) SDL_Quit();
  }
}

namespace {

// Audio back ends print their probing errors straight to stderr; keep them off the terminal
// (the reason still reaches the user through SDL_GetError).
class StderrMuted {
 public:
  StderrMuted() : saved_(dup(STDERR_FILENO)) {
    const int null = open("/dev/null", O_WRONLY);
    if (saved_ >= 0 && null >= 0) dup2(null, STDERR_FILENO);
    if (null >= 0) close(null);
  }
  ~StderrMuted() {
    if (saved_ < 0) return;
    dup2(saved_, STDERR_FILENO);
    close(saved_);
  }
  StderrMuted(const StderrMuted&) = delete;
  StderrMuted& operator=(const StderrMuted&) = delete;

 private:
  int saved_;
};

}  // namespace

bool SpeakerOutput::open_device(const std::string& driver, std::string& why) {
  const StderrMuted muted;
  // Signals belong to the program, not to the audio library.
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  if (driver.empty()) {
    SDL_ResetHint(SDL_HINT_AUDIODRIVER);
  } else {
    SDL_SetHint(SDL_HINT_AUDIODRIVER, driver.c_str());
  }
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
    why = SDL_GetError();
    if (SDL_WasInit(0) == 0) SDL_Quit();
    return false;
  }
  sdl_started_ = true;
  SDL_AudioSpec want{};
  want.freq = kSampleRate;
  want.format = AUDIO_S16SYS;
  want.channels = 1;
  want.samples = kDeviceBufferSamples;
  want.callback = &SpeakerOutput::audio_callback;
  want.userdata = this;
  SDL_AudioSpec have{};
  device_ = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
  if (device_ == 0) {
    why = SDL_GetError();
    return false;
  }
  return true;
}

void SpeakerOutput::render_loop() {
  auto next = std::chrono::steady_clock::now();
  std::unique_lock lock(thread_mutex_);
  while (!stopping_) {
    next += std::chrono::nanoseconds(kRenderPeriod);
    const auto now = std::chrono::steady_clock::now();
    if (now - next > std::chrono::milliseconds(100)) next = now;  // long stall: no burst
    thread_wake_.wait_until(lock, next, [this] { return stopping_; });
    if (stopping_) break;
    lock.unlock();
    render_up_to(audio::sample_at_or_before(machine_.real_now() - kEventWindow) -
                 sound_.lookahead());
    lock.lock();
  }
}

void SpeakerOutput::render_up_to(std::int64_t end) {
  const std::int64_t first = sound_.rendered();
  if (end <= first) return;
  rendered_.clear();
  sound_.render_until(end, rendered_);
  if (options_.wav) options_.wav->write(rendered_);
  if (!has_device()) return;
  std::lock_guard lock(ring_mutex_);
  if (ring_size_ == 0) ring_first_ = first;
  for (const std::int16_t sample : rendered_) {
    if (ring_size_ == ring_.size()) {  // the device has stopped taking sound
      ring_start_ = (ring_start_ + 1) % ring_.size();
      --ring_size_;
      ++ring_first_;
      ++stats_.samples_dropped;
    }
    ring_[(ring_start_ + ring_size_) % ring_.size()] = sample;
    ++ring_size_;
  }
}

std::size_t SpeakerOutput::silent_run(std::size_t limit) const {
  std::size_t n = 0;
  while (n < ring_size_ && n < limit && ring_[(ring_start_ + n) % ring_.size()] == 0) ++n;
  return n;
}

void SpeakerOutput::audio_callback(void* self, std::uint8_t* stream, int bytes) {
  static_cast<SpeakerOutput*>(self)->fill(reinterpret_cast<std::int16_t*>(stream),
                                          static_cast<std::size_t>(bytes) / 2);
}

void SpeakerOutput::fill(std::int16_t* out, std::size_t count) {
  const Nanoseconds now = machine_.real_now();
  std::lock_guard lock(ring_mutex_);
  ++stats_.callbacks;
  // Where this block should start, to be heard configured_latency_ after its time once the
  // device's buffer ahead of it has played.
  const std::int64_t wanted =
      audio::sample_at_or_before(now + samples_to_time(kDeviceBufferSamples) - configured_latency_);
  const auto drop = [&](std::size_t n) {
    n = std::min(n, ring_size_);
    ring_start_ = (ring_start_ + n) % ring_.size();
    ring_size_ -= n;
    ring_first_ += static_cast<std::int64_t>(n);
    stats_.samples_dropped += n;
    return n;
  };
  std::size_t inserted = 0;
  const auto gap = static_cast<double>(wanted - ring_first_);
  if (!playing_ && ring_size_ == 0) {
    // Nothing rendered yet: the device came up before the first render.
    std::fill(out, out + count, std::int16_t{0});
    return;
  }
  if (!playing_) {
    // The first block sets the latency.
    playing_ = true;
    if (gap > 0) drop(static_cast<std::size_t>(gap));
    if (gap < 0) inserted = std::min(count, static_cast<std::size_t>(-gap));
    drift_ = 0.0;
  } else {
    drift_ += (gap - drift_) / 16.0;
    if (drift_ > kDriftLimit) {
      const std::size_t run = silent_run(static_cast<std::size_t>(drift_) + kSilenceGuard);
      if (run > kSilenceGuard) drift_ -= static_cast<double>(drop(run - kSilenceGuard));
    } else if (drift_ < -kDriftLimit && last_played_silent_ &&
               silent_run(kSilenceGuard) == kSilenceGuard) {
      inserted = std::min(count / 2, static_cast<std::size_t>(-drift_));
      drift_ += static_cast<double>(inserted);
    }
  }
  stats_.samples_inserted += inserted;
  std::fill(out, out + inserted, std::int16_t{0});

  const Nanoseconds latency =
      now + samples_to_time(kDeviceBufferSamples) -
      audio::time_of_sample(ring_first_ - static_cast<std::int64_t>(inserted));
  ++latency_count_;
  if (latency_count_ == 1 || latency < stats_.latency_min) stats_.latency_min = latency;
  stats_.latency_max = std::max(stats_.latency_max, latency);
  latency_sum_ += static_cast<double>(latency);
  stats_.latency_mean = latency_sum_ / static_cast<double>(latency_count_);

  const std::size_t wanted_samples = count - inserted;
  const std::size_t taken = std::min(wanted_samples, ring_size_);
  for (std::size_t i = 0; i < taken; ++i)
    out[inserted + i] = ring_[(ring_start_ + i) % ring_.size()];
  ring_start_ = (ring_start_ + taken) % ring_.size();
  ring_size_ -= taken;
  ring_first_ += static_cast<std::int64_t>(taken);
  if (taken < wanted_samples) {
    ++stats_.underruns;
    std::fill(out + inserted + taken, out + count, std::int16_t{0});
  }
  last_played_silent_ = out[count - 1] == 0;
}

void SpeakerOutput::restart_latency_figures() {
  std::lock_guard lock(ring_mutex_);
  latency_count_ = 0;
  latency_sum_ = 0.0;
  stats_.latency_min = stats_.latency_max = 0;
  stats_.latency_mean = 0.0;
}

SpeakerOutput::Stats SpeakerOutput::stats() const {
  std::lock_guard lock(ring_mutex_);
  Stats s = stats_;
  s.late_changes = sound_.late_changes();
  return s;
}

}  // namespace pc::host
