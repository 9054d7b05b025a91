#include "pc/host/sound/speaker_output.h"

#include <algorithm>
#include <cstdlib>
#include <stdexcept>

#include "pc/audio/band_limited_steps.h"
#include "pc/audio/sample_clock.h"
#include "pc/host/sound/file_only_sink.h"
#include "pc/host/sound/pulse_sink.h"
#include "pc/utf8.h"

namespace pc::host {
namespace {

using audio::kSampleRate;

// Two seconds of rendered sound waiting for the device is plenty (a quiet stream takes a second
// at a time); beyond that the device has stopped taking it.
constexpr std::size_t kQueueCapacity = 2 * kSampleRate;

}  // namespace

SpeakerOutput::SpeakerOutput(HostMachine& machine, const Options& options, std::ostream& notices,
                             const std::string& program_name)
    : machine_(machine),
      options_(options),
      table_([] { audio::BandLimitedSteps::build_table(); }),
      sound_(options.sound),
      queue_(kQueueCapacity) {
  DeviceFeed& feed = *this;
  device_ = open_device(notices, program_name);
  // Without a device that plays, no thread is left running and nothing waits for time.
  if (!device_ || !device_->plays()) table_.join();
  if (!device_ && options_.record != nullptr) device_ = std::make_unique<FileOnlySink>(feed);
  if (!device_) return;
  record_ = options_.record;
  if (record_ != nullptr && device_->plays()) {
    file_thread_ = std::make_unique<SoundFileThread>(*options_.record);
    record_ = file_thread_.get();
  }
  // The window for late writes, the renderer's own look-ahead, room for the device's timing
  // jitter, and what plays ahead of the block being written. Set before the device starts
  // asking for samples.
  const Nanoseconds lookahead = audio::duration_of_samples(sound_.lookahead());
  configured_latency_ = kEventWindow + kCallbackMargin + lookahead + device_->ahead();
  if (device_->prompt_ahead() > 0) {
    prompt_latency_ = kPromptWindow + kPromptMargin + lookahead + device_->prompt_ahead();
  }
  latency_ = configured_latency_;
  machine_.add_port_listener(this);
  listening_ = true;
  device_->start();
}

SpeakerOutput::~SpeakerOutput() {
  if (listening_) machine_.remove_port_listener(this);
  if (device_) device_->stop();  // it asks for nothing more
  // Everything has been written by now: render the rest, tails included.
  if (listening_) {
    render_up_to(audio::sample_at_or_before(machine_.real_now()) + 2 * sound_.lookahead());
  }
  file_thread_.reset();  // everything rendered is in the files
  device_.reset();
}

std::unique_ptr<DeviceSink> SpeakerOutput::open_device(std::ostream& notices,
                                                       const std::string& program_name) {
  std::string driver = options_.driver;
  if (const char* chosen = std::getenv("SDL_AUDIODRIVER"); driver.empty() && chosen != nullptr)
    driver = chosen;
  const bool pulse_only = driver == "pulseaudio";
  DeviceFeed& feed = *this;
  std::string why;
  if (driver.empty() || pulse_only) {
    try {
      return std::make_unique<PulseSink>(feed, program_name);
    } catch (const std::runtime_error& error) {
      why = error.what();
    }
  }
  if (!pulse_only && options_.open_sdl) {
    try {
      return options_.open_sdl(feed, options_.driver);
    } catch (const std::runtime_error& error) {
      why = error.what();
    }
  }
  // The reason is the audio library's: shown as text, whatever it holds.
  notice_ = "no audio device (" + printable_text(why) + "); running silent";
  notices << program_name << ": " << notice_ << "\n";
  notices.flush();
  return nullptr;
}

void SpeakerOutput::on_port_write(const PortEvent& event) {
  sound_.on_port_write(event);
  if (event.heard_now) prompt_wanted_.store(true);
  device_->wake(event.heard_now);
}

std::int64_t SpeakerOutput::ready_to_render(Nanoseconds now) const {
  return audio::sample_at_or_before(now - window_) - sound_.lookahead();
}

void SpeakerOutput::render_up_to(std::int64_t end) {
  std::lock_guard render_lock(render_mutex_);
  const std::int64_t first = sound_.rendered();
  if (end <= first) return;
  rendered_.clear();
  sound_.render_until(end, rendered_);
  if (record_ != nullptr) record_->write(first, rendered_);
  if (!has_device()) return;
  std::lock_guard lock(queue_mutex_);
  queue_.push(first, rendered_);
}

std::size_t SpeakerOutput::fill(std::int16_t* out, std::size_t count, Nanoseconds heard_in) {
  // One reading of the clock for the block: rendering takes time, and a block aimed by a later
  // reading would want more than was rendered.
  const Nanoseconds now = machine_.real_now();
  if (!machine_.paused()) render_up_to(ready_to_render(now));
  const Nanoseconds rendered_at = machine_.real_now();
  // Where this block should start, to be heard configured_latency_ after its time.
  const Nanoseconds heard = now + heard_in;
  // The pause is looked at again under the queue's lock, so that once a pause has begun and
  // the figures have been read, no callback that saw the machine running can still take samples.
  std::lock_guard lock(queue_mutex_);
  if (machine_.paused()) {
    // The machine stands still, and so does its sound: silence, with what was rendered kept to
    // go on with, at the same latency, once it runs again. Its clock stands still too, so the
    // first block after it renders on from where the pause began.
    std::fill(out, out + count, std::int16_t{0});
    return count;
  }
  ++callbacks_;
  longest_fill_ = std::max(longest_fill_, rendered_at - now);
  const auto block = queue_.fill(out, count, audio::sample_at_or_before(heard - latency_));
  if (!block.ready) return block.filled;
  const Nanoseconds latency = heard - audio::time_of_sample(block.first);
  ++latency_count_;
  if (latency_count_ == 1 || latency < latency_min_) latency_min_ = latency;
  latency_max_ = std::max(latency_max_, latency);
  latency_sum_ += static_cast<double>(latency);
  return block.filled;
}

bool SpeakerOutput::quiet() {
  if (machine_.paused()) return false;  // the device plays silence while holding what it has
  const Nanoseconds now = machine_.real_now();
  render_up_to(ready_to_render(now));
  std::lock_guard lock(queue_mutex_);
  if (!sound_.idle() || !queue_.silent()) {
    sounded_at_ = now;
    return false;
  }
  if (prompt_ && now - sounded_at_ >= kPromptHold) set_prompt(false);
  return true;
}

bool SpeakerOutput::prompt() {
  if (prompt_wanted_.exchange(false) && prompt_latency_ > 0 && !machine_.paused()) {
    std::lock_guard lock(queue_mutex_);
    sounded_at_ = machine_.real_now();
    if (!prompt_) set_prompt(true);
  }
  return prompt_;
}

void SpeakerOutput::set_prompt(bool prompt) {
  prompt_ = prompt;
  window_ = prompt ? kPromptWindow : kEventWindow;
  latency_ = prompt ? prompt_latency_ : configured_latency_;
  if (prompt) ++prompt_starts_;
  queue_.set_short_blocks(prompt);
  // The next block aims at the new latency at once, leaving out or adding silence only.
  queue_.reaim();
}

void SpeakerOutput::abandon_device() {
  if (device_) device_->abandon();
}

void SpeakerOutput::restart_latency_figures() {
  std::lock_guard lock(queue_mutex_);
  latency_count_ = 0;
  latency_sum_ = 0.0;
  latency_min_ = latency_max_ = 0;
  longest_fill_ = 0;
}

SpeakerOutput::Stats SpeakerOutput::stats() const {
  Stats s;
  s.device = has_device();
  s.late_changes = sound_.late_changes();
  std::lock_guard lock(queue_mutex_);
  s.configured_latency = configured_latency_;
  s.prompt_latency = prompt_latency_;
  s.prompt_starts = prompt_starts_;
  s.callbacks = callbacks_;
  s.underruns = queue_.underruns();
  s.samples_dropped = queue_.samples_dropped();
  s.samples_inserted = queue_.samples_inserted();
  s.samples_short = queue_.samples_short();
  s.longest_fill = longest_fill_;
  s.latency_min = latency_min_;
  s.latency_max = latency_max_;
  s.latency_mean = latency_count_ == 0 ? 0.0 : latency_sum_ / static_cast<double>(latency_count_);
  return s;
}

}  // namespace pc::host
