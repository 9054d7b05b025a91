#include "pc/host/sound/speaker_output.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "pc/audio/sample_clock.h"
#include "pc/host/sound/stderr_muted.h"

namespace pc::host {
namespace {

using audio::kSampleRate;

// One second of rendered sound waiting for the device is plenty; beyond that the device has
// stopped taking it.
constexpr std::size_t kQueueCapacity = kSampleRate;

Nanoseconds samples_to_time(std::int64_t n) {
  return n * kNanosecondsPerSecond / kSampleRate;
}

}  // namespace

SpeakerOutput::SpeakerOutput(HostMachine& machine, const Options& options, std::ostream& notices,
                             const std::string& program_name)
    : machine_(machine), options_(options), sound_(options.sound), queue_(kQueueCapacity) {
  std::string driver = options.driver;
  if (const char* chosen = std::getenv("SDL_AUDIODRIVER"); driver.empty() && chosen != nullptr)
    driver = chosen;
  std::string why;
  const bool pulse_only = driver == "pulseaudio";
  const bool opened = ((driver.empty() || pulse_only) && open_pulse(program_name, why)) ||
                      (!pulse_only && open_sdl(options.driver, why));
  if (!opened) {
    notices << program_name << ": no audio device (" << why << "); running silent\n";
    notices.flush();
  }
  if (has_device() || !options_.files.empty()) {
    machine_.add_port_listener(this);
    listening_ = true;
  }
  if (!has_device() && !options_.files.empty())
    render_thread_ = std::thread([this] { render_loop(); });
  if (device_ != 0) SDL_PauseAudioDevice(device_, 0);
}

SpeakerOutput::~SpeakerOutput() {
  if (listening_) machine_.remove_port_listener(this);
  if (pulse_) pulse_->stop();  // its thread asks for nothing more
  if (render_thread_.joinable()) {
    {
      std::lock_guard lock(thread_mutex_);
      stopping_ = true;
    }
    thread_wake_.notify_all();
    render_thread_.join();
  }
  // Everything has been written by now: render the rest, tails included.
  if (listening_) {
    render_up_to(audio::sample_at_or_before(machine_.real_now()) + 2 * sound_.lookahead());
  }
  pulse_.reset();
  if (device_ != 0 && abandoned_) return;
  if (device_ != 0) SDL_CloseAudioDevice(device_);
  if (sdl_started_) {
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    if (SDL_WasInit(0) == 0) SDL_Quit();
  }
}

void SpeakerOutput::on_port_write(const PortEvent& event) {
  sound_.on_port_write(event);
  if (pulse_) pulse_->wake();
}

// The window for late writes, the renderer's own look-ahead, room for the device's timing
// jitter, and what plays ahead of the block being written. Set before the device starts
// asking for samples.
Nanoseconds SpeakerOutput::latency_with(Nanoseconds device_ahead) const {
  return kEventWindow + kCallbackMargin + samples_to_time(sound_.lookahead()) + device_ahead;
}

bool SpeakerOutput::open_pulse(const std::string& program_name, std::string& why) {
  PulseStream::Feed& feed = *this;
  auto stream = std::make_unique<PulseStream>(feed);
  if (!stream->open(program_name, why)) return false;
  configured_latency_ = latency_with(stream->ahead());
  // Everything the stream's thread reads is in place before it first asks for samples.
  pulse_ = std::move(stream);
  pulse_->start();
  return true;
}

bool SpeakerOutput::open_sdl(const std::string& driver, std::string& why) {
  // The block being filled and the device's buffer playing before it.
  configured_latency_ = latency_with(samples_to_time(2 * kDeviceBufferSamples));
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
    // A driver without a device would keep its threads (ALSA's hot-plug watch, say) for
    // nothing: audio goes down completely, as if it had never started.
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    if (SDL_WasInit(0) == 0) SDL_Quit();
    sdl_started_ = false;
    return false;
  }
  return true;
}

void SpeakerOutput::render_loop() {
  auto next = std::chrono::steady_clock::now();
  std::unique_lock lock(thread_mutex_);
  while (!stopping_) {
    next += std::chrono::nanoseconds(kWavRenderPeriod);
    const auto now = std::chrono::steady_clock::now();
    if (now - next > std::chrono::milliseconds(100)) next = now;  // long stall: no burst
    thread_wake_.wait_until(lock, next, [this] { return stopping_; });
    if (stopping_) break;
    lock.unlock();
    render_up_to(ready_to_render());
    lock.lock();
  }
}

std::int64_t SpeakerOutput::ready_to_render() const {
  return audio::sample_at_or_before(machine_.real_now() - kEventWindow) - sound_.lookahead();
}

void SpeakerOutput::render_up_to(std::int64_t end) {
  std::lock_guard render_lock(render_mutex_);
  const std::int64_t first = sound_.rendered();
  if (end <= first) return;
  rendered_.clear();
  sound_.render_until(end, rendered_);
  for (audio::SoundFileWriter* file : options_.files) file->write(rendered_);
  if (!has_device()) return;
  std::lock_guard lock(queue_mutex_);
  queue_.push(first, rendered_);
}

void SpeakerOutput::audio_callback(void* self, std::uint8_t* stream, int bytes) {
  // The block is heard once the device's buffer ahead of it has played.
  static_cast<SpeakerOutput*>(self)->fill(reinterpret_cast<std::int16_t*>(stream),
                                          static_cast<std::size_t>(bytes) / 2,
                                          samples_to_time(kDeviceBufferSamples));
}

void SpeakerOutput::fill(std::int16_t* out, std::size_t count, Nanoseconds heard_in) {
  if (!machine_.paused()) render_up_to(ready_to_render());
  // Where this block should start, to be heard configured_latency_ after its time.
  const Nanoseconds heard = machine_.real_now() + heard_in;
  // The pause is looked at again under the queue's lock, so that once a pause has begun and
  // the figures have been read, no callback that saw the machine running can still take samples.
  std::lock_guard lock(queue_mutex_);
  if (machine_.paused()) {
    // The machine stands still, and so does its sound: silence, with what was rendered kept to
    // go on with, at the same latency, once it runs again. Its clock stands still too, so the
    // first block after it renders on from where the pause began.
    std::fill(out, out + count, std::int16_t{0});
    return;
  }
  ++callbacks_;
  const auto block =
      queue_.fill(out, count, audio::sample_at_or_before(heard - configured_latency_));
  if (!block.ready) return;
  const Nanoseconds latency = heard - audio::time_of_sample(block.first);
  ++latency_count_;
  if (latency_count_ == 1 || latency < latency_min_) latency_min_ = latency;
  latency_max_ = std::max(latency_max_, latency);
  latency_sum_ += static_cast<double>(latency);
}

bool SpeakerOutput::quiet() {
  if (machine_.paused()) return false;  // the stream plays silence while holding what it has
  render_up_to(ready_to_render());
  if (!sound_.idle()) return false;
  std::lock_guard lock(queue_mutex_);
  return queue_.silent();
}

void SpeakerOutput::abandon_device() {
  if (pulse_) pulse_->stop();
  if (device_ == 0) return;
  // Once paused, the device calls back no more; closing it would wait for the sound server to
  // play out its buffer.
  SDL_PauseAudioDevice(device_, 1);
  abandoned_ = true;
}

void SpeakerOutput::restart_latency_figures() {
  std::lock_guard lock(queue_mutex_);
  latency_count_ = 0;
  latency_sum_ = 0.0;
  latency_min_ = latency_max_ = 0;
}

SpeakerOutput::Stats SpeakerOutput::stats() const {
  Stats s;
  s.device = has_device();
  s.configured_latency = configured_latency_;
  s.late_changes = sound_.late_changes();
  std::lock_guard lock(queue_mutex_);
  s.callbacks = callbacks_;
  s.underruns = queue_.underruns();
  s.samples_dropped = queue_.samples_dropped();
  s.samples_inserted = queue_.samples_inserted();
  s.latency_min = latency_min_;
  s.latency_max = latency_max_;
  s.latency_mean = latency_count_ == 0 ? 0.0 : latency_sum_ / static_cast<double>(latency_count_);
  return s;
}

}  // namespace pc::host
