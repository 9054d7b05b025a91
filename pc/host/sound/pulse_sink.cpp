#include "pc/host/sound/pulse_sink.h"

#include <pulse/pulseaudio.h>
#include <pulse/rtclock.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <optional>
#include <stdexcept>

#include "pc/audio/sample_clock.h"
#include "pc/host/realtime_thread.h"
#include "pc/host/stderr_muted.h"

namespace pc::host {
namespace {

using audio::kSampleRate;

constexpr std::size_t kBytesPerSample = 2;
// A server that has not answered by then is not going to.
constexpr pa_usec_t kConnectTimeout = 3'000'000;
// The server's buffer and its least request: it asks for more each time it has played a
// request's worth, however far ahead the stream has written (each request wakes the stream),
// and keeps the buffer less two requests (8 ms) on its way to the device. So the requests
// are made as rare as the quiet ticks, and what the server holds stays small.
constexpr Nanoseconds kServerRequest = milliseconds(1000);
constexpr Nanoseconds kServerBuffer = 2 * kServerRequest + milliseconds(8);
// How often the stream asks for the server's timing while sounding.
constexpr pa_usec_t kTimingEvery = 100'000;
// The time, in seconds, over which the offset between the server's clock and ours is smoothed,
// and the change in it (in samples, 20 ms) that is a jump, taken at once.
constexpr double kClockSmoothing = 2.0;
constexpr double kClockJump = 960.0;
// How often the feed is still asked to keep up once the server has gone.
constexpr pa_usec_t kGoneTick = 100'000;
// Room between the last sample the server has taken and the first one written over.
constexpr Nanoseconds kRewriteMargin = milliseconds(2);

std::int64_t samples_in(Nanoseconds t) {
  return t * kSampleRate / kNanosecondsPerSecond;
}

std::uint32_t bytes_in(Nanoseconds t) {
  return static_cast<std::uint32_t>(samples_in(t)) * kBytesPerSample;
}

}  // namespace

PulseSink::PulseSink(DeviceFeed& feed, const std::string& client_name) : feed_(feed) {
  connect(client_name);
  try {
    connect_stream();
    await_timing();
  } catch (...) {
    pa_threaded_mainloop_unlock(mainloop_);
    close();
    throw;
  }
  choose_lead();
  watch_wake_ups();
  pa_threaded_mainloop_unlock(mainloop_);
}

PulseSink::~PulseSink() {
  close();
}

template <typename Ready>
bool PulseSink::wait_for(Ready ready) {
  timed_out_ = false;
  pa_time_event* deadline = pa_context_rttime_new(
      context_, pa_rtclock_now() + kConnectTimeout,
      [](pa_mainloop_api*, pa_time_event*, const timeval*, void* self) {
        auto* sink = static_cast<PulseSink*>(self);
        sink->timed_out_ = true;
        pa_threaded_mainloop_signal(sink->mainloop_, 0);
      },
      this);
  std::optional<bool> answer;
  while (!(answer = ready()) && !timed_out_) pa_threaded_mainloop_wait(mainloop_);
  pa_threaded_mainloop_get_api(mainloop_)->time_free(deadline);
  return answer.value_or(false);
}

std::string PulseSink::failure() const {
  return timed_out_ ? "the PulseAudio server did not answer"
                    : pa_strerror(pa_context_errno(context_));
}

// The context on the server, the mainloop running and locked once this returns.
void PulseSink::connect(const std::string& client_name) {
  mainloop_ = pa_threaded_mainloop_new();
  if (mainloop_ == nullptr) throw std::runtime_error("no PulseAudio main loop");
  pa_mainloop_api* api = pa_threaded_mainloop_get_api(mainloop_);
  // The client's configuration is read here, and what it finds wrong printed; the waits for
  // the server below print nothing (their failures are the context's error).
  context_ = with_stderr_muted([&] { return pa_context_new(api, client_name.c_str()); });
  pa_context_set_state_callback(
      context_,
      [](pa_context*, void* self) {
        pa_threaded_mainloop_signal(static_cast<PulseSink*>(self)->mainloop_, 0);
      },
      this);
  // Never start a server of our own: a user without one runs on another device, or silent.
  if (with_stderr_muted([this] {
        return pa_context_connect(context_, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr);
      }) < 0) {
    const std::string why = pa_strerror(pa_context_errno(context_));
    close();
    throw std::runtime_error(why);
  }
  pa_threaded_mainloop_lock(mainloop_);
  running_ = pa_threaded_mainloop_start(mainloop_) == 0;
  const bool connected = running_ && wait_for([this]() -> std::optional<bool> {
                           const pa_context_state_t state = pa_context_get_state(context_);
                           if (state == PA_CONTEXT_READY) return true;
                           if (!PA_CONTEXT_IS_GOOD(state)) return false;
                           return std::nullopt;
                         });
  if (!connected) {
    const std::string why = failure();
    pa_threaded_mainloop_unlock(mainloop_);
    close();
    throw std::runtime_error(why);
  }
}

void PulseSink::connect_stream() {
  const pa_sample_spec spec{PA_SAMPLE_S16NE, kSampleRate, 1};  // the samples as they are in memory
  stream_ = pa_stream_new(context_, "speaker", &spec, nullptr);
  pa_stream_set_state_callback(
      stream_,
      [](pa_stream*, void* self) {
        pa_threaded_mainloop_signal(static_cast<PulseSink*>(self)->mainloop_, 0);
      },
      this);
  pa_stream_set_underflow_callback(
      stream_, [](pa_stream*, void* self) { ++static_cast<PulseSink*>(self)->underflows_; }, this);
  // The stream writes by its own clock, not at the server's requests, so the requests are
  // made rare (each wakes the stream); without PA_STREAM_ADJUST_LATENCY the server's share of
  // the latency then follows from its buffer. The silence written ahead sits beyond that, in
  // the stream's buffer, where it can be written over. The server never waits to fill up
  // first (prebuf 0), and timing is asked for by the stream, as often as it needs it.
  pa_buffer_attr attributes{};
  attributes.maxlength = bytes_in(kServerBuffer + seconds(1));
  attributes.tlength = bytes_in(kServerBuffer);
  attributes.prebuf = 0;
  attributes.minreq = bytes_in(kServerRequest);
  attributes.fragsize = static_cast<std::uint32_t>(-1);
  const auto flags =
      static_cast<pa_stream_flags_t>(PA_STREAM_INTERPOLATE_TIMING | PA_STREAM_START_CORKED);
  const bool ready =
      pa_stream_connect_playback(stream_, nullptr, &attributes, flags, nullptr, nullptr) == 0 &&
      wait_for([this]() -> std::optional<bool> {
        const pa_stream_state_t state = pa_stream_get_state(stream_);
        if (state == PA_STREAM_READY) return true;
        if (!PA_STREAM_IS_GOOD(state)) return false;
        return std::nullopt;
      });
  if (!ready) throw std::runtime_error(failure());
}

void PulseSink::await_timing() {
  const bool timed = wait_for([this]() -> std::optional<bool> {
    if (pa_stream_get_timing_info(stream_) != nullptr) return true;
    if (!timing_asked_) {
      timing_asked_ = true;
      ask_timing();
    }
    if (!PA_STREAM_IS_GOOD(pa_stream_get_state(stream_))) return false;
    return std::nullopt;
  });
  if (!timed) throw std::runtime_error(failure());
}

void PulseSink::choose_lead() {
  // Ahead of what the server holds on its way to the device, with a period's room. A server
  // that holds far more has rendered silence ahead before the stream came (a null sink that
  // had none does): that passes, and the stream keeps to its own lead.
  const Nanoseconds held = held_by_server();
  ahead_ =
      held > kMaxAhead ? kAhead : std::clamp(held + kPeriod + kRewriteMargin, kAhead, kMaxAhead);
  prompt_ahead_ = held > kMaxAhead ? kPromptAhead
                                   : std::max(held + kPromptPeriod + kRewriteMargin, kPromptAhead);
  lead_ = ahead_;
}

// A port write wakes a quiet stream through an eventfd: cheap from any flow, never waiting.
void PulseSink::watch_wake_ups() {
  wake_fd_ = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
  if (wake_fd_ < 0) return;
  pa_mainloop_api* api = pa_threaded_mainloop_get_api(mainloop_);
  wake_event_ = api->io_new(
      api, wake_fd_, PA_IO_EVENT_INPUT,
      [](pa_mainloop_api*, pa_io_event*, int fd, pa_io_event_flags_t, void* self) {
        std::uint64_t count = 0;
        if (::read(fd, &count, sizeof count) < 0) count = 0;
        auto* sink = static_cast<PulseSink*>(self);
        if (sink->quiet_) {
          sink->go_sounding();
        } else if (sink->feed_.prompt() && sink->period_ != kPromptPeriod) {
          sink->tick();  // prompt from now on, not at the next period
        }
      },
      this);
}

void PulseSink::start() {
  pa_threaded_mainloop_lock(mainloop_);
  // Silence first, then play, then look at once at what the feed has.
  quiet_ = true;
  armed_.store(true);
  write_silence_to(samples_in(kQuietAhead));
  if (pa_operation* uncork = pa_stream_cork(stream_, 0, nullptr, nullptr)) {
    pa_operation_unref(uncork);
  }
  timer_ = pa_context_rttime_new(
      context_, pa_rtclock_now(),
      [](pa_mainloop_api*, pa_time_event*, const timeval*, void* self) {
        static_cast<PulseSink*>(self)->tick();
      },
      this);
  pa_threaded_mainloop_unlock(mainloop_);
}

bool PulseSink::heard_position(std::int64_t& position) {
  pa_usec_t heard = 0;
  if (pa_stream_get_time(stream_, &heard) < 0) return false;
  const pa_usec_t now = pa_rtclock_now();
  // The server's figure jumps by a millisecond or two from one timing answer to the next (a
  // sink renders in blocks); the device's clock and ours part by far less than that in a
  // second. So the offset between them is smoothed over seconds, and only a real jump (a
  // stall) is taken at once.
  const double offset =
      (static_cast<double>(heard) - static_cast<double>(now)) * (kSampleRate / 1e6);
  const double since = static_cast<double>(now - offset_at_) / 1e6;
  if (offset_at_ == 0 || std::abs(offset - offset_) > kClockJump) {
    offset_ = offset;
  } else {
    offset_ += (offset - offset_) * std::min(1.0, since / kClockSmoothing);
  }
  offset_at_ = now;
  position = static_cast<std::int64_t>(
      std::llround(static_cast<double>(now) * (kSampleRate / 1e6) + offset_));
  return true;
}

Nanoseconds PulseSink::held_by_server() const {
  const pa_timing_info* timing = pa_stream_get_timing_info(stream_);
  if (timing == nullptr) return 0;
  return static_cast<Nanoseconds>(timing->sink_usec + timing->transport_usec) * 1000;
}

std::int64_t PulseSink::taken_ahead() const {
  const std::int64_t taken = samples_in(held_by_server() + kRewriteMargin);
  // A server can claim far more: a null sink that had no stream has rendered silence seconds
  // ahead, which it cannot take back. What is written behind what it has taken is dropped
  // (or rewound into the device, where it can); the stream keeps its place either way.
  return std::min(taken, samples_in(lead_ - period_));
}

void PulseSink::ask_timing() {
  timing_at_ = pa_rtclock_now();
  pa_operation* update = pa_stream_update_timing_info(
      stream_,
      [](pa_stream*, int, void* self) {
        pa_threaded_mainloop_signal(static_cast<PulseSink*>(self)->mainloop_, 0);
      },
      this);
  if (update != nullptr) pa_operation_unref(update);
}

void PulseSink::schedule(Nanoseconds after) {
  // Fresh timing for the next tick: every kTimingEvery while sounding, at every quiet tick.
  if (after >= kQuietPeriod || pa_rtclock_now() - timing_at_ >= kTimingEvery) ask_timing();
  pa_context_rttime_restart(context_, timer_,
                            pa_rtclock_now() + static_cast<pa_usec_t>(after / 1000));
}

void PulseSink::feed_to(std::int64_t end, bool write) {
  if (end <= fed_) return;
  std::int64_t heard = fed_;
  heard_position(heard);
  block_.resize(static_cast<std::size_t>(end - fed_));
  const std::size_t filled =
      feed_.fill(block_.data(), block_.size(), audio::duration_of_samples(fed_ - heard));
  if (!write) {
    fed_ = end;  // what the server played meanwhile is past
    if (!quiet_ && std::any_of(block_.begin(), block_.begin() + static_cast<std::ptrdiff_t>(filled),
                               [](std::int16_t v) { return v != 0; }))
      ++sound_let_go_;
    return;
  }
  // Short of what was asked where too little was rendered: the rest comes at the next write,
  // not as a hole of silence inside a tone.
  block_.resize(filled);
  if (!block_.empty()) send(fed_);
  fed_ += static_cast<std::int64_t>(filled);
}

void PulseSink::send(std::int64_t at) {
  if (at < sent_) {
    rewrite_unchecked_ = true;
    rewrite_at_ = at;
    rewrite_time_ = pa_rtclock_now();
  }
  // Relative to where the server's write index stands, not absolute: so the server counts
  // what it holds, and asks for nothing while it holds enough.
  pa_stream_write(stream_, block_.data(), block_.size() * kBytesPerSample, nullptr,
                  (at - sent_) * static_cast<std::int64_t>(kBytesPerSample), PA_SEEK_RELATIVE);
  sent_ = at + static_cast<std::int64_t>(block_.size());
  ++writes_;
  const auto last_sound =
      std::find_if(block_.rbegin(), block_.rend(), [](std::int16_t v) { return v != 0; });
  if (last_sound != block_.rend()) {
    if (sent_silence_) sound_sent_at_.store(pa_rtclock_now());
    sound_end_ = sent_ - std::distance(block_.rbegin(), last_sound);
  }
  sent_silence_ = block_.back() == 0;
}

void PulseSink::check_rewrite() {
  const pa_timing_info* timing = pa_stream_get_timing_info(stream_);
  if (!rewrite_unchecked_ || timing == nullptr || timing->read_index_corrupt) return;
  const pa_usec_t now = pa_rtclock_now();
  const pa_usec_t age = pa_timeval_age(&timing->timestamp);
  if (now - age <= rewrite_time_) return;  // the server said it before the write
  // Where the server's reading stood when the write was made.
  const auto since = static_cast<std::int64_t>(now - age - rewrite_time_) * kSampleRate / 1'000'000;
  if (timing->read_index / static_cast<std::int64_t>(kBytesPerSample) - since > rewrite_at_)
    ++rewrites_too_late_;
  rewrite_unchecked_ = false;
}

void PulseSink::write_silence_to(std::int64_t end) {
  if (end <= sent_) return;
  block_.assign(static_cast<std::size_t>(end - sent_), 0);
  send(sent_);
}

void PulseSink::tick() {
  if (!scheduled_) {
    // The stream's thread writes a few milliseconds ahead of what is heard: on a loaded
    // machine an ordinary thread wakes too late for that.
    scheduled_ = true;
    realtime_.store(make_realtime(pthread_self()));
  }
  // A server that went away takes the sound with it, not the rest: the feed is still asked
  // to keep up (its files), now and then.
  if (pa_stream_get_state(stream_) != PA_STREAM_READY) {
    feed_.quiet();
    pa_context_rttime_restart(context_, timer_, pa_rtclock_now() + kGoneTick);
    return;
  }
  std::int64_t heard = 0;
  if (!heard_position(heard)) {
    schedule(kPeriod);  // the first timing answer is on its way
    return;
  }
  choose_pace(heard);
  check_rewrite();
  // What the server has taken already is past changing.
  const std::int64_t taken = heard + taken_ahead();
  server_ahead_.store(held_by_server());
  if (quiet_) {
    feed_to(taken, false);
    if (feed_.quiet()) {
      write_silence_to(heard + samples_in(kQuietAhead));
      schedule(kQuietPeriod);
      return;
    }
    go_sounding();
    return;
  }
  // After a stall the server has played past what was written: go on from where it is.
  feed_to(taken, false);
  feed_to(heard + samples_in(lead_), true);
  // Quiet once nothing has sounded for a while (not in every gap between two elements);
  // armed first, so that a change from now on wakes the stream.
  armed_.store(true);
  if (!feed_.quiet()) {
    quiet_for_ = 0;
  } else if ((quiet_for_ += period_) >= kQuietAfter && !feed_.prompt()) {
    go_quiet();
    return;
  }
  armed_.store(false);
  schedule(period_);
}

bool PulseSink::choose_pace(std::int64_t heard) {
  const bool prompt = feed_.prompt();
  const bool going_prompt = prompt && period_ != kPromptPeriod;
  period_ = prompt ? kPromptPeriod : kPeriod;
  lead_ = prompt ? prompt_ahead_ : ahead_;
  if (!going_prompt || quiet_) return going_prompt;
  // What was written ahead past the last sound is silence, not yet taken: written over.
  const std::int64_t from = std::max(heard + taken_ahead(), sound_end_);
  if (from < fed_) {
    fed_ = from;
    ++rewrites_;
  }
  return true;
}

void PulseSink::go_quiet() {
  quiet_ = true;
  quiet_for_ = 0;
  armed_.store(true);
  std::int64_t heard = 0;
  if (heard_position(heard)) write_silence_to(heard + samples_in(kQuietAhead));
  schedule(kQuietPeriod);
}

void PulseSink::go_sounding() {
  quiet_ = false;
  armed_.store(false);
  std::int64_t heard = 0;
  if (heard_position(heard)) {
    // Write over the silence the server has not taken yet. Gone prompt, the feed aims its next
    // block afresh: what the server took meanwhile is passed over, not asked for (a wake-up that
    // came late would let go the start of the key's tone with it).
    const bool went_prompt = choose_pace(heard);
    const std::int64_t from = heard + taken_ahead();
    if (went_prompt) {
      fed_ = std::max(fed_, from);
    } else {
      feed_to(from, false);
    }
    if (fed_ < sent_) ++rewrites_;  // the next write goes back to fed_
  }
  tick();
}

void PulseSink::wake(bool at_once) {
  if (!armed_.exchange(false) && !at_once) return;
  const std::uint64_t one = 1;
  if (::write(wake_fd_, &one, sizeof one) < 0) {
    // Full or gone: the quiet tick looks again soon.
  }
}

void PulseSink::stop() {
  if (!running_) return;
  pa_threaded_mainloop_stop(mainloop_);
  running_ = false;
}

void PulseSink::close() {
  stop();
  if (mainloop_ != nullptr) {
    pa_mainloop_api* api = pa_threaded_mainloop_get_api(mainloop_);
    if (timer_ != nullptr) api->time_free(timer_);
    if (wake_event_ != nullptr) api->io_free(wake_event_);
  }
  timer_ = nullptr;
  wake_event_ = nullptr;
  if (stream_ != nullptr) {
    pa_stream_disconnect(stream_);
    pa_stream_unref(stream_);
    stream_ = nullptr;
  }
  if (context_ != nullptr) {
    pa_context_disconnect(context_);
    pa_context_unref(context_);
    context_ = nullptr;
  }
  if (mainloop_ != nullptr) pa_threaded_mainloop_free(mainloop_);
  mainloop_ = nullptr;
  if (wake_fd_ >= 0) ::close(wake_fd_);
  wake_fd_ = -1;
}

PulseSink::Stats PulseSink::stats() const {
  Stats s;
  s.writes = writes_.load();
  s.rewrites = rewrites_.load();
  s.underflows = underflows_.load();
  s.rewrites_too_late = rewrites_too_late_.load();
  s.sound_let_go = sound_let_go_.load();
  s.server_ahead = server_ahead_.load();
  s.realtime = realtime_.load();
  s.sound_sent_at = sound_sent_at_.load();
  return s;
}

}  // namespace pc::host
