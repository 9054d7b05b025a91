#pragma once

#include <termios.h>

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "pc/blink_phase.h"
#include "pc/front_end.h"
#include "pc/host/signals/process_signals.h"
#include "pc/host/signals/unique_fd.h"
#include "pc/host/terminal/key_decoder.h"
#include "pc/host/terminal/meta_key_modes.h"
#include "pc/host/terminal/raw_mode.h"
#include "pc/host/terminal/screen_renderer.h"
#include "pc/machine.h"

namespace pc::host {

struct TerminalSessionOptions {
  int input_fd = 0;
  int output_fd = 1;
  KeyDecoderOptions keys;
  TerminalCapabilities capabilities;  // sixel is also switched on when the terminal says so
  bool ask_device_attributes = true;
  // Meta and Alt send Esc before the key (xterm's modes 1036 and 1039), put back at the end.
  bool meta_sends_escape = true;  // What the terminal's title says while the session runs (see
                                  // front_end_title): the title it
  // had is saved at start and put back at every way out. Neither given: the title is left alone.
  std::string title;
  std::string notice;
};

// The terminal as the machine's screen and keyboard, from start() to stop(): raw mode, a
// renderer thread that draws video snapshots (at once after a change, at most 60 frames a
// second, and at the blink times while blinking cells are visible), an input thread that
// decodes keys into the type-ahead buffer (Ctrl-\ raises Ctrl-Break, Ctrl-] stops the run), and
// signal handling. Where the terminal answers the kitty keyboard protocol's query (asked at the
// start, which waits for the terminal's answers no longer than kAnswerGrace), its flags are
// pushed, every key's press and release reaches the machine as make and break codes, and the
// machine says releases come; the flags are popped at every way out, and pushed again after a
// suspension. A termination signal or the emergency exit stops the machine, so that the
// program's next wait throws RunStopped. stop() draws the last screen and gives the terminal
// back as it was, with the PC's screen left above the shell's prompt.
//
// While the terminal is smaller than the screen, and while the process is suspended (SIGTSTP:
// the terminal is given back first), the machine is paused and keys typed meanwhile are dropped
// unread; the emergency exit and the signals still work. On SIGCONT (after SIGTSTP or SIGSTOP)
// the terminal is taken again and the screen drawn afresh.
class TerminalSession final : public FrontEnd {
 public:  // How long after the device-attributes question (asked at the start) an end waits for a
  // terminal's late answer, which would otherwise land in the shell's input. A terminal answers
  // within milliseconds, so only an end this soon after the start waits at all. The start waits
  // as long at most, for the program to know whether key releases come.
  static constexpr Nanoseconds kAnswerGrace = milliseconds(300);
  // The first frame waits this long at most for the program's first change of the screen.
  static constexpr Nanoseconds kFirstFrameWait = milliseconds(100);
  // The program's first screen is complete once it has not changed for this long.
  static constexpr Nanoseconds kFirstScreenQuiet = milliseconds(2);
  // A flow that waits no longer than a frame (a program polling many times a second) draws its
  // changes itself, at its first wait after their frame's slot, and the renderer is not woken
  // for them: it wakes for nothing a frame. kFlowFrameRoom: the least wait worth a frame.
  static constexpr Nanoseconds kFlowFrameReach = BlinkPhase::kFrameInterval;
  static constexpr Nanoseconds kFlowFrameRoom = milliseconds(2);
  // Meanwhile the renderer looks this often whether the flow has stopped waiting (a long
  // computation) with changes not drawn.
  static constexpr Nanoseconds kFlowFrameGuard = milliseconds(250);

  TerminalSession(Machine& machine, TerminalSessionOptions options);
  ~TerminalSession() override;
  TerminalSession(const TerminalSession&) = delete;
  TerminalSession& operator=(const TerminalSession&) = delete;

  // The terminal's colour support as the environment tells it (COLORTERM).
  static TerminalCapabilities capabilities_from_environment();

  void start() override;
  void stop() override;
  StopCause stop_cause() const override { return stop_cause_.load(); }
  int stop_signal() const override { return stop_signal_.load(); }
  bool covers_terminal() const override { return true; }
  void observe_frames(FrameObserver* observer) override { observer_.store(observer); }

 private:
  void input_loop();
  void render_loop();
  void handle_inputs(std::vector<TerminalInput>& inputs);
  void handle_signals();
  // SIGTSTP: pause, give the terminal back, stop; once continued, take it again and go on.
  void suspend();
  // Raw mode again, keys typed meanwhile dropped, and the whole screen at the next frame.
  void take_terminal_again();
  // The terminal answered the keyboard protocol's query: its flags pushed, releases reported.
  void take_key_reports();
  void push_key_reports_locked();  // output_mutex_ held
  bool key_reports_pushed();
  void set_key_reports_pushed(bool pushed);
  // Sets the terminal's title, saving the one it had first unless that is saved already.
  void show_title_locked();  // output_mutex_ held
  // Pauses the machine while the renderer can only show the size message.
  void pause_while_too_small(bool too_small);
  void stop_from_outside(StopCause cause, int signal_number);
  // Waits for what the next frame is for, and for its slot; false once stopping.
  bool await_frame(std::unique_lock<std::mutex>& lock);
  // The program's flow waits until machine time `until`: see kFlowFrameReach.
  void on_flow_wait(Nanoseconds until);
  // Whether the flow may write a frame now without waiting for the terminal.
  bool output_ready() const;
  // Something for the renderer thread to draw (render_mutex_ held).
  bool renderer_has_work_locked() const;
  // What the terminal's size or its sixel answer changed, before a frame.
  void take_new_size();
  void take_sixel_answer();
  void draw_frame();
  void write_out(std::string_view bytes);
  // What puts the terminal back, for the emergency restore: the rows and the modes may change.
  std::string restore_sequence();
  std::string restore_sequence_locked() const;  // restore_mutex_ held
  void update_restore_bytes();
  TerminalSize query_size() const;
  Nanoseconds elapsed() const;

  Machine& machine_;
  const TerminalSessionOptions options_;
  const std::string title_;  // as the session was given it: none, the title is left alone
  std::chrono::steady_clock::time_point start_;
  bool running_ = false;

  // In this order, so that they are undone in the reverse: the signal handlers keep the pipe's
  // write end and restore the terminal on a crash until raw mode is off.
  Pipe wake_pipe_;
  std::unique_ptr<ProcessSignals> signals_;  // made once raw mode is on
  std::optional<RawMode> raw_mode_;

  // Renderer thread state; the renderer itself is used by whoever draws (the renderer thread, or
  // the flow while the renderer thread waits), then by the destructor once that thread has ended.
  ScreenRenderer renderer_;
  std::mutex render_mutex_;
  std::condition_variable render_wake_;
  std::atomic<bool> video_changed_{false};
  std::atomic<bool> title_changed_{false};  // the program's title, to be shown
  bool awaiting_change_ = false;  // the renderer waits for a change (not for its frame's slot)
  bool drawing_ = false;          // a frame is being drawn (by the renderer or the flow)
  Nanoseconds last_frame_ = -BlinkPhase::kFrameInterval;  // when the last frame was drawn
  std::atomic<bool> flow_draws_{false};  // the flow's waits are short: it draws its changes
  std::atomic<std::thread::id> flow_thread_{};
  bool resize_pending_ = false;
  bool sixel_reported_ = false;
  bool stopping_ = false;
  std::atomic<int> terminal_rows_{kTerminalRows};  // for the restores
  std::mutex restore_mutex_;         // one writer of the restore bytes at a time, and for:
  MetaKeyModes meta_modes_;          // the Meta and Alt modes as they were
  bool key_reports_pushed_ = false;  // the keyboard protocol's flags are on the terminal's stack

  // Held by whoever writes to the terminal: a frame, or the restore before a suspension.
  std::mutex output_mutex_;
  bool suspended_ = false;    // under output_mutex_
  bool title_saved_ = false;  // under output_mutex_: the title before is on the terminal's stack
  bool key_reports_answered_ = false;  // under output_mutex_: the terminal speaks the protocol
  std::atomic<bool> too_small_{false};
  std::atomic<bool> keys_unread_{false};  // paused: keys are dropped

  std::atomic<StopCause> stop_cause_{StopCause::none};
  std::atomic<int> stop_signal_{0};
  std::atomic<bool> input_stopping_{false};
  std::atomic<FrameObserver*> observer_{nullptr};

  std::mutex answer_mutex_;
  std::condition_variable answer_arrived_;
  bool answered_ = false;

  std::thread render_thread_;
  std::thread input_thread_;
};

}  // namespace pc::host
