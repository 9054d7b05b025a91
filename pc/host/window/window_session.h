#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <future>
#include <memory>
#include <string>
#include <thread>

#include "pc/front_end.h"
#include "pc/host/signals/process_signals.h"
#include "pc/host/window/picture_layout.h"
#include "pc/machine.h"

namespace pc::host {

struct WindowOptions {
  // What the title bar says (see front_end_title).
  std::string title;
  std::string notice;
  PictureAspect aspect = PictureAspect::square_pixels;
  bool full_screen = false;
  int scale = 0;  // the multiple the window opens at; 0: as large as the desktop has room for
};

// A desktop window as the machine's screen and keyboard, from start() to stop(). Its own thread
// opens the window, draws the screen through the rasteriser (at once after a change, at most 60
// frames a second, and at the blink times while something blinks; it sleeps in between), and
// turns key events into PC keys, releases included. Closing the window stops the machine as a
// hangup does on the terminal; so does every signal that ends a process (see ProcessSignals).
class WindowSession final : public FrontEnd {
 public:
  WindowSession(Machine& machine, WindowOptions options);
  ~WindowSession() override;
  WindowSession(const WindowSession&) = delete;
  WindowSession& operator=(const WindowSession&) = delete;

  // Whether a window system is there to open a window on (DISPLAY or WAYLAND_DISPLAY). Here,
  // not with the session: a run asks before it loads the window's module.
  static bool window_system_available() {
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY"}) {
      const char* value = std::getenv(name);
      if (value != nullptr && *value != '\0') return true;
    }
    return false;
  }

  // Opens the window; throws std::runtime_error when the window system refuses.
  void start() override;
  void stop() override;
  StopCause stop_cause() const override { return stop_cause_.load(); }
  int stop_signal() const override { return stop_signal_.load(); }
  bool covers_terminal() const override { return false; }
  void observe_frames(FrameObserver* observer) override { observer_.store(observer); }

 private:
  class Loop;  // the window thread's own: SDL's window, the painter, what was drawn

  void signal_loop();
  void stop_from_outside(StopCause cause, int signal_number);
  void wake();
  Nanoseconds elapsed() const;

  Machine& machine_;
  const WindowOptions options_;
  std::chrono::steady_clock::time_point start_;
  bool running_ = false;

  std::atomic<bool> video_changed_{true};
  std::atomic<bool> title_changed_{false};  // the program's title, for the title bar
  std::atomic<bool> stopping_{false};
  std::atomic<StopCause> stop_cause_{StopCause::none};
  std::atomic<int> stop_signal_{0};
  std::atomic<std::uint32_t> wake_event_{0};
  std::atomic<FrameObserver*> observer_{nullptr};

  int signal_pipe_[2] = {-1, -1};
  std::unique_ptr<ProcessSignals> signals_;
  std::thread signal_thread_;
  std::thread window_thread_;
};

}  // namespace pc::host
