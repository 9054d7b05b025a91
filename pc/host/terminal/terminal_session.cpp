#include "pc/host/terminal/terminal_session.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "pc/host/terminal/kitty_keyboard.h"

namespace pc::host {

TerminalCapabilities TerminalSession::capabilities_from_environment() {
  TerminalCapabilities caps;
  if (const char* colorterm = std::getenv("COLORTERM")) {
    const std::string_view value = colorterm;
    caps.true_colour = value == "truecolor" || value == "24bit";
  }
  return caps;
}

namespace {

// The terminal's title: xterm's window operations save it (window and icon title alike) on a
// stack and take it back, which needs no answer from the terminal (reading the title back is
// refused by xterm by default); OSC 0 sets both.
constexpr std::string_view kSaveTitle = "\x1b[22;0t";
constexpr std::string_view kRestoreTitle = "\x1b[23;0t";

}  // namespace

TerminalSession::TerminalSession(Machine& machine, TerminalSessionOptions options)
    : machine_(machine),
      options_(options),
      title_(front_end_title(options.title, options.notice)),
      renderer_(options.capabilities, TerminalSize{}) {}

TerminalSession::~TerminalSession() {
  stop();
}

void TerminalSession::start() {
  start_ = std::chrono::steady_clock::now();
  wake_pipe_ = Pipe::open();
  raw_mode_.emplace(options_.input_fd);
  signals_ = std::make_unique<ProcessSignals>(wake_pipe_.write_end.get(), options_.input_fd,
                                              raw_mode_->saved());
  running_ = true;
  const TerminalSize size = query_size();
  terminal_rows_ = size.rows;
  renderer_.set_size(size);
  update_restore_bytes();
  pause_while_too_small(!renderer_.fits());

  // The modes' answers come before the attributes' one, which the end waits for; so does the
  // keyboard protocol's, from a terminal that speaks it.
  if (options_.meta_sends_escape) {
    write_out(options_.ask_device_attributes ? MetaKeyModes::start_sequence()
                                             : MetaKeyModes::set_sequence());
  }
  if (options_.ask_device_attributes) {
    write_out(kitty_keyboard::kQuery);
    write_out("\x1b[c");
  }
  {
    std::lock_guard lock(output_mutex_);
    show_title_locked();
  }
  machine_.video().set_change_observer([this] {
    // Only a renderer waiting for a change is woken: one waiting for its frame's slot looks
    // at the flag when the slot comes, and a flow that draws its own changes draws this one.
    if (!video_changed_.exchange(true)) {
      if (flow_draws_.load() && flow_thread_.load() == std::this_thread::get_id()) return;
      std::lock_guard lock(render_mutex_);
      if (awaiting_change_) render_wake_.notify_one();
    }
  });
  machine_.set_wait_observer([this](Nanoseconds until) { on_flow_wait(until); });
  machine_.set_title_observer([this] {
    if (!title_changed_.exchange(true)) {
      std::lock_guard lock(render_mutex_);
      render_wake_.notify_one();
    }
  });
  render_thread_ = std::thread([this] { render_loop(); });
  input_thread_ = std::thread([this] { input_loop(); });
  // The program learns at its start whether key releases come: a terminal answers in
  // milliseconds, one that does not is waited for no longer than the end would.
  if (options_.ask_device_attributes) {
    std::unique_lock lock(answer_mutex_);
    answer_arrived_.wait_until(lock, start_ + std::chrono::nanoseconds(kAnswerGrace),
                               [&] { return answered_; });
  }
}

void TerminalSession::stop() {
  if (!running_) return;
  running_ = false;
  machine_.set_wait_observer({});  // after a frame the flow may be drawing
  machine_.video().set_change_observer({});
  machine_.set_title_observer({});
  if (options_.ask_device_attributes) {
    std::unique_lock lock(answer_mutex_);
    answer_arrived_.wait_until(lock, start_ + std::chrono::nanoseconds(kAnswerGrace),
                               [&] { return answered_; });
  }
  input_stopping_.store(true);
  const char byte = 'q';
  [[maybe_unused]] const ssize_t written = write(wake_pipe_.write_end.get(), &byte, 1);
  input_thread_.join();
  machine_.set_reports_key_releases(false);
  {
    std::lock_guard lock(render_mutex_);
    stopping_ = true;
  }
  render_wake_.notify_one();
  render_thread_.join();
  pause_while_too_small(false);

  // The last screen, fully visible, then the terminal as it was: raw mode off, the signal
  // handlers back, the pipe closed.
  if (renderer_.fits()) {
    write_out(renderer_.render(machine_.video().snapshot(), true));
  }
  write_out(restore_sequence());
  raw_mode_.reset();
  signals_.reset();
  wake_pipe_ = Pipe{};
}

Nanoseconds TerminalSession::elapsed() const {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() -
                                                              start_)
      .count();
}

TerminalSize TerminalSession::query_size() const {
  winsize ws{};
  if (ioctl(options_.output_fd, TIOCGWINSZ, &ws) != 0 || ws.ws_row == 0 || ws.ws_col == 0) {
    return TerminalSize{};
  }
  return TerminalSize{ws.ws_row, ws.ws_col, ws.ws_xpixel, ws.ws_ypixel};
}

void TerminalSession::write_out(std::string_view bytes) {
  // A write may take only part of the bytes, so the rest is tried again. A full non-blocking
  // terminal is waited for in steps of 100 ms.
  while (!bytes.empty()) {
    const ssize_t n = write(options_.output_fd, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && errno == EAGAIN) {
      pollfd p{options_.output_fd, POLLOUT, 0};
      poll(&p, 1, 100);
      continue;
    }
    if (n <= 0) return;  // the terminal has gone: nothing more to show
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
}

std::string TerminalSession::restore_sequence() {
  std::lock_guard lock(restore_mutex_);
  return restore_sequence_locked();
}

std::string TerminalSession::restore_sequence_locked() const {
  std::string restore(key_reports_pushed_ ? kitty_keyboard::kPop : "");
  if (options_.meta_sends_escape) restore += meta_modes_.restore_sequence();
  if (!title_.empty()) restore += kRestoreTitle;
  return restore + ScreenRenderer::restore_sequence(terminal_rows_);
}

void TerminalSession::update_restore_bytes() {
  // The input and the renderer thread both update it: one at a time, the newest last.
  std::lock_guard lock(restore_mutex_);
  signals_->set_restore_bytes(restore_sequence_locked());
}

void TerminalSession::stop_from_outside(StopCause cause, int signal_number) {
  StopCause expected = StopCause::none;
  // Only the first cause is kept: a SIGTERM after a hangup leaves hangup and signal number 0. The
  // stop request is repeated all the same.
  if (stop_cause_.compare_exchange_strong(expected, cause)) stop_signal_.store(signal_number);
  machine_.request_stop();
}

void TerminalSession::handle_signals() {
  const ProcessSignals::Pending pending = ProcessSignals::take_pending();
  if (pending.resized) {
    {
      std::lock_guard lock(render_mutex_);
      resize_pending_ = true;
    }
    render_wake_.notify_one();
  }
  if (pending.stop != 0) stop_from_outside(StopCause::signal, pending.stop);
  if (pending.suspend) suspend();
  // Continued after a stop this session did not see coming (SIGSTOP), or after its own.
  if (pending.continued) take_terminal_again();
}

void TerminalSession::suspend() {
  machine_.pause();
  keys_unread_.store(true);
  {
    std::lock_guard lock(output_mutex_);
    suspended_ = true;
    // The keyboard protocol, the Meta and Alt modes and the title too, for the shell.
    write_out(restore_sequence());
    title_saved_ = false;
    set_key_reports_pushed(false);
    raw_mode_->give_back();
  }
  ProcessSignals::stop_process();
  take_terminal_again();
  keys_unread_.store(too_small_.load());
  machine_.resume();
}

void TerminalSession::take_terminal_again() {
  {
    std::lock_guard lock(output_mutex_);
    tcflush(options_.input_fd, TCIFLUSH);  // typed while stopped: never read
    raw_mode_->take_again();
    if (options_.meta_sends_escape) write_out(MetaKeyModes::set_sequence());
    push_key_reports_locked();
    show_title_locked();
    suspended_ = false;
  }
  {
    std::lock_guard lock(render_mutex_);
    resize_pending_ = true;  // the size may have changed meanwhile; all is drawn again anyway
  }
  render_wake_.notify_one();
}

// After a stop it did not see coming (SIGSTOP) the title is set again, not saved again: the
// title saved at the start is still the one to put back.
void TerminalSession::show_title_locked() {
  if (title_.empty()) return;
  std::string bytes = title_saved_ ? "" : std::string(kSaveTitle);
  bytes += "\x1b]0;";
  bytes += front_end_title(options_.title, options_.notice, machine_.program_title());
  bytes += "\x1b\\";
  write_out(bytes);
  title_saved_ = true;
}

void TerminalSession::take_key_reports() {
  {
    std::lock_guard lock(output_mutex_);
    if (key_reports_answered_) return;  // only the answer to the start's question counts
    key_reports_answered_ = true;
    if (!suspended_) push_key_reports_locked();
  }
  machine_.set_reports_key_releases(true);
}

// After a stop it did not see coming (SIGSTOP) the flags are still pushed: not pushed again,
// or the end's one pop would leave them to the shell.
void TerminalSession::push_key_reports_locked() {
  if (!key_reports_answered_ || key_reports_pushed()) return;
  write_out(kitty_keyboard::kPush);
  set_key_reports_pushed(true);
}

bool TerminalSession::key_reports_pushed() {
  std::lock_guard lock(restore_mutex_);
  return key_reports_pushed_;
}

void TerminalSession::set_key_reports_pushed(bool pushed) {
  {
    std::lock_guard lock(restore_mutex_);
    key_reports_pushed_ = pushed;
  }
  update_restore_bytes();
}

void TerminalSession::pause_while_too_small(bool too_small) {
  // Acts only when the state changes, so pauses and resumes stay paired: two resizes that are both
  // too small pause once. Callers must not hold output_mutex_, which the else branch takes.
  if (too_small_.exchange(too_small) == too_small) return;
  if (too_small) {
    keys_unread_.store(true);
    machine_.pause();
  } else {
    machine_.resume();
    std::lock_guard lock(output_mutex_);
    keys_unread_.store(suspended_);
  }
}

void TerminalSession::handle_inputs(std::vector<TerminalInput>& inputs) {
  for (const TerminalInput& input : inputs) {
    switch (input.kind) {
      case TerminalInput::Kind::key:
        if (!keys_unread_.load()) machine_.type_key(input.key);
        break;
      case TerminalInput::Kind::key_change:
        // A key let go while paused was down before: the machine hears it come up.
        if (input.pressed && !keys_unread_.load()) {
          machine_.press_key(input.place);
        } else if (!input.pressed && machine_.key_held(input.place)) {
          machine_.release_key(input.place);
        }
        break;
      case TerminalInput::Kind::key_reports:
        take_key_reports();
        break;
      case TerminalInput::Kind::ctrl_break:
        if (!keys_unread_.load()) machine_.press_ctrl_break();
        break;
      case TerminalInput::Kind::emergency_exit:
        if (stop_cause_.load() == StopCause::emergency_exit) {
          // Pressed again: the program did not stop. Give the terminal back and leave now.
          ProcessSignals::emergency_restore();
          _exit(1);
        }
        stop_from_outside(StopCause::emergency_exit, 0);
        break;
      case TerminalInput::Kind::device_attributes: {
        std::lock_guard lock(answer_mutex_);
        answered_ = true;
      }
        answer_arrived_.notify_all();
        // Attribute 4 in the primary answer: the terminal draws sixel images.
        if (std::find(input.attributes.begin(), input.attributes.end(), 4) !=
            input.attributes.end()) {
          {
            std::lock_guard lock(render_mutex_);
            sixel_reported_ = true;
          }
          render_wake_.notify_one();
        }
        break;
      case TerminalInput::Kind::mode_report: {
        std::lock_guard lock(restore_mutex_);
        meta_modes_.report(input.mode, input.mode_state);
      }
        update_restore_bytes();
        break;
    }
  }
  inputs.clear();
}

void TerminalSession::input_loop() {
  KeyDecoder decoder(options_.keys);
  std::vector<TerminalInput> inputs;
  bool input_open = true;
  char buffer[512];
  while (!input_stopping_.load()) {
    int timeout_ms = -1;
    if (const auto deadline = decoder.deadline()) {
      // Rounded up to whole milliseconds: 200,000 ns left gives 1, where rounding down would give
      // 0 and make poll spin until the deadline. A deadline already past gives 0, and no deadline
      // leaves -1, which waits without limit.
      const Nanoseconds wait = std::max<Nanoseconds>(*deadline - elapsed(), 0);
      timeout_ms =
          static_cast<int>((wait + kNanosecondsPerMillisecond - 1) / kNanosecondsPerMillisecond);
    }
    pollfd fds[2] = {{wake_pipe_.read_end.get(), POLLIN, 0}, {options_.input_fd, POLLIN, 0}};
    // Once the input has closed only the pipe is polled, since a hung-up terminal would be ready
    // at once each time. Signals and the destructor's byte still get through.
    const int ready = poll(fds, input_open ? 2 : 1, timeout_ms);
    if (ready < 0 && errno != EINTR) break;
    if ((fds[0].revents & POLLIN) != 0) {
      // Emptied before the signals are taken, so one that arrives afterwards leaves a byte for the
      // next poll. The loop ends when read finds nothing, so the read end must be non-blocking.
      while (read(wake_pipe_.read_end.get(), buffer, sizeof buffer) > 0) {
      }
      handle_signals();
    }
    if (input_open && (fds[1].revents & (POLLIN | POLLHUP | POLLERR)) != 0) {
      const ssize_t n = read(options_.input_fd, buffer, sizeof buffer);
      if (n > 0) {
        decoder.feed(std::string_view(buffer, static_cast<std::size_t>(n)), elapsed(), inputs);
      } else if (n == 0 || (errno != EINTR && errno != EAGAIN)) {
        // The terminal has gone: nobody can type any more.
        input_open = false;
        stop_from_outside(StopCause::hangup, 0);
      }
    }
    // Runs after a timeout with no new bytes too, so that input the decoder held back until its
    // deadline comes out.
    decoder.advance(elapsed(), inputs);
    handle_inputs(inputs);
  }
}

void TerminalSession::draw_frame() {
  FrameObserver* const observer = observer_.load();
  const Nanoseconds began = elapsed();
  ShownFrame frame;
  frame.snapshot = machine_.video().snapshot();
  frame.phase = BlinkPhase::at(began);
  write_out(renderer_.render(frame.snapshot, frame.phase.characters_visible));
  if (observer == nullptr) return;
  frame.began = began;
  frame.took = elapsed() - began;
  observer->frame_shown(frame);
}

bool TerminalSession::await_frame(std::unique_lock<std::mutex>& lock) {
  // At most 60 frames a second: after a frame the renderer sleeps to the next slot, woken by
  // no change meanwhile, so a screen that changes all the time costs one wake-up a frame.
  // (The flow draws only while the renderer awaits a change: not before the slot.)
  const Nanoseconds slot = last_frame_ + BlinkPhase::kFrameInterval;
  if (elapsed() < slot) {
    render_wake_.wait_until(lock, start_ + std::chrono::nanoseconds(slot),
                            [&] { return stopping_; });
  }
  // While blinking cells are shown, the next blink time is a reason to draw too.
  const FrameTimers timers{renderer_.showing_blink() && renderer_.fits(), false};
  const Nanoseconds next_blink = BlinkPhase::next_change(elapsed(), timers);
  // (Before the first frame the flow neither draws nor keeps changes to itself.)
  const auto woken = [&] { return stopping_ || (!drawing_ && renderer_has_work_locked()); };
  awaiting_change_ = true;
  if (last_frame_ < 0) {
    // The first frame is the program's first screen, not the empty one before it, unless the
    // program is slow to draw one; drawn in a burst, the screen is taken once the burst ends.
    const auto latest = start_ + std::chrono::nanoseconds(kFirstFrameWait);
    render_wake_.wait_until(lock, latest, woken);
    while (!stopping_ && video_changed_.exchange(false) &&
           std::chrono::steady_clock::now() < latest) {
      const auto quiet =
          std::chrono::steady_clock::now() + std::chrono::nanoseconds(kFirstScreenQuiet);
      render_wake_.wait_until(lock, std::min(quiet, latest),
                              [&] { return stopping_ || video_changed_.load(); });
    }
  } else {
    // While the flow draws its changes, a change it leaves undrawn (it stopped waiting, or
    // someone else changed the screen) is taken at the guard's time.
    const auto flow_left_a_change = [&] {
      return flow_draws_.load() && video_changed_.load() &&
             elapsed() >= last_frame_ + kFlowFrameGuard;
    };
    for (;;) {
      Nanoseconds wake = next_blink;
      if (flow_draws_.load()) wake = std::min(wake, last_frame_ + kFlowFrameGuard);
      if (wake == kForever) {
        render_wake_.wait(lock, woken);
      } else {
        render_wake_.wait_until(lock, start_ + std::chrono::nanoseconds(wake), woken);
      }
      if (stopping_) break;
      if (drawing_) continue;
      if (woken() || flow_left_a_change() || elapsed() >= next_blink) break;
    }
  }
  awaiting_change_ = false;
  if (!stopping_) drawing_ = true;
  return !stopping_;
}

bool TerminalSession::output_ready() const {
  pollfd p{options_.output_fd, POLLOUT, 0};
  return poll(&p, 1, 0) == 1 && (p.revents & POLLOUT) != 0;
}

void TerminalSession::on_flow_wait(Nanoseconds until) {
  flow_thread_.store(std::this_thread::get_id());
  const Nanoseconds wait = until == kForever ? kForever : until - machine_.now();
  const bool short_wait = wait <= kFlowFrameReach;
  std::unique_lock lock(render_mutex_);
  // Not before the first frame, which the renderer waits for.
  flow_draws_.store(short_wait && last_frame_ >= 0);
  if (stopping_ || drawing_ || !awaiting_change_ || last_frame_ < 0 || !video_changed_.load())
    return;
  if (renderer_has_work_locked()) {
    // Gone for longer than a frame (or what is due is the renderer's own): the renderer draws
    // the change at its slot.
    render_wake_.notify_one();
    return;
  }
  if (wait < kFlowFrameRoom || elapsed() < last_frame_ + BlinkPhase::kFrameInterval) return;
  drawing_ = true;
  video_changed_.store(false);
  lock.unlock();
  bool drawn = false;
  {
    std::lock_guard output(output_mutex_);
    // A terminal that is not taking what it is sent would hold the flow: the renderer waits
    // for it instead.
    if (!suspended_ && renderer_.fits() && output_ready()) {
      draw_frame();
      drawn = true;
    }
  }
  lock.lock();
  drawing_ = false;
  if (drawn) {
    last_frame_ = elapsed();
  } else {
    video_changed_.store(true);
    flow_draws_.store(false);
  }
  // What came for the renderer meanwhile did not wake it, while the frame was being drawn.
  if (renderer_has_work_locked()) render_wake_.notify_one();
}

bool TerminalSession::renderer_has_work_locked() const {
  return title_changed_.load() || resize_pending_ || sixel_reported_ ||
         (video_changed_.load() && !flow_draws_.load());
}

void TerminalSession::take_new_size() {
  const TerminalSize size = query_size();
  renderer_.set_size(size);
  terminal_rows_ = size.rows;
  update_restore_bytes();
  // Paused from the moment the screen cannot be shown...
  if (!renderer_.fits()) pause_while_too_small(true);
}

void TerminalSession::take_sixel_answer() {
  TerminalCapabilities caps = renderer_.capabilities();
  caps.sixel = true;
  renderer_.set_capabilities(caps);
}

void TerminalSession::render_loop() {
  std::unique_lock lock(render_mutex_);
  while (await_frame(lock)) {
    const bool resize = std::exchange(resize_pending_, false);
    const bool sixel = std::exchange(sixel_reported_, false);
    video_changed_.store(false);
    const bool title = title_changed_.exchange(false);
    lock.unlock();

    if (resize) take_new_size();
    if (sixel) take_sixel_answer();
    bool drawn = false;
    {
      std::lock_guard output(output_mutex_);
      if (!suspended_) {
        // While suspended there is none to show: the end of it shows the title as it is then.
        if (title) show_title_locked();
        draw_frame();
        drawn = true;
      }
    }
    // ...until it is shown whole again.
    if (drawn && renderer_.fits()) pause_while_too_small(false);
    lock.lock();
    last_frame_ = elapsed();
    drawing_ = false;
  }
}

}  // namespace pc::host
