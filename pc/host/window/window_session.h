#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <future>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "pc/host/window/picture_layout.h"
#include "pc/machine.h"
#include "pc/pixels/screen_rasterizer.h"

namespace pc::host {

class ProcessSignals;

struct WindowOptions {
  std::string title;
  PictureAspect aspect = PictureAspect::square_pixels;
  bool full_screen = false;
  int scale = 0;  // the multiple the window opens at; 0: as large as the desktop has room for
};

// A desktop window as the machine's screen and keyboard, for as long as the object lives. Its
// own thread opens the window, draws the screen through the rasteriser (at once after a change,
// at most 60 frames a second, and at the blink times while something blinks; it sleeps in
// between), and turns key events into PC keys. Closing the window stops the machine as a hangup
// does on the terminal; so do SIGINT, SIGTERM, SIGHUP and SIGQUIT.
class WindowSession {
 public:
  static constexpr Nanoseconds kFrameInterval = 16'666'667;

  // Opens the window; throws std::runtime_error when the window system refuses.
  WindowSession(Machine& machine, WindowOptions options);
  ~WindowSession();
  WindowSession(const WindowSession&) = delete;
  WindowSession& operator=(const WindowSession&) = delete;

  // Whether a window system is there to open a window on (DISPLAY or WAYLAND_DISPLAY).
  static bool window_system_available();

  enum class StopCause { none, window_closed, signal };
  StopCause stop_cause() const { return stop_cause_.load(); }
  int stop_signal() const { return stop_signal_.load(); }

  // The window's pixels as SDL read them back after drawing a fresh frame, with what that
  // frame showed. Empty if the window thread did not answer in time.
  struct Screenshot {
    int width = 0;  // of the window
    int height = 0;
    std::vector<std::uint32_t> pixels;  // 0xRRGGBB, row-major
    PictureRect picture;                // where the PC's display is in it
    VideoSnapshot snapshot;
    pixels::BlinkPhase phase;
  };
  std::optional<Screenshot> screenshot(std::chrono::milliseconds timeout);

  // Frames drawn so far and the time they took, from the snapshot to the present (for
  // benchmarks).
  std::uint64_t frames_drawn() const { return frames_.load(); }
  Nanoseconds drawing_time() const { return drawing_time_.load(); }
  Nanoseconds longest_frame() const { return longest_frame_.load(); }

 private:
  struct Sdl;  // the window, renderer and texture, used on the window thread only

  void window_loop(std::promise<std::string>& opened);
  void signal_loop();
  void wake();
  Nanoseconds elapsed() const;

  Machine& machine_;
  const WindowOptions options_;
  const std::chrono::steady_clock::time_point start_;

  std::atomic<bool> video_changed_{true};
  std::atomic<bool> stopping_{false};
  std::atomic<StopCause> stop_cause_{StopCause::none};
  std::atomic<int> stop_signal_{0};
  std::atomic<std::uint64_t> frames_{0};
  std::atomic<Nanoseconds> drawing_time_{0};
  std::atomic<Nanoseconds> longest_frame_{0};
  std::atomic<std::uint32_t> wake_event_{0};

  std::mutex screenshot_mutex_;
  std::condition_variable screenshot_done_;
  bool screenshot_wanted_ = false;
  std::optional<Screenshot> screenshot_;

  int signal_pipe_[2] = {-1, -1};
  std::unique_ptr<ProcessSignals> signals_;
  std::thread signal_thread_;
  std::thread window_thread_;
};

}  // namespace pc::host
