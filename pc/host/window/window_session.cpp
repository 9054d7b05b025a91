#include "pc/host/window/window_session.h"

#include <SDL.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <utility>

#include "pc/host/signals/process_signals.h"
#include "pc/host/window/sdl_key_input.h"
#include "pc/host/window/window_painter.h"
#include "pc/pixels/cp437_font.h"

namespace pc::host {
namespace {

constexpr Nanoseconds kNever = kForever;

int timeout_ms(Nanoseconds wait) {
  if (wait == kNever) return -1;
  if (wait <= 0) return 0;
  return static_cast<int>((wait + kNanosecondsPerMillisecond - 1) / kNanosecondsPerMillisecond);
}

Nanoseconds next_edge(Nanoseconds now, Nanoseconds half_period) {
  return (now / half_period + 1) * half_period;
}

}  // namespace

struct WindowSession::Sdl {
  SDL_Window* window = nullptr;
  bool video_started = false;

  ~Sdl() {
    if (window != nullptr) SDL_DestroyWindow(window);
    if (video_started) {
      SDL_QuitSubSystem(SDL_INIT_VIDEO);
      if (SDL_WasInit(0) == 0) SDL_Quit();
    }
  }
};

bool WindowSession::window_system_available() {
  for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY"}) {
    const char* value = std::getenv(name);
    if (value != nullptr && *value != '\0') return true;
  }
  return false;
}

WindowSession::WindowSession(Machine& machine, WindowOptions options)
    : machine_(machine), options_(std::move(options)), start_(std::chrono::steady_clock::now()) {
  if (pipe2(signal_pipe_, O_CLOEXEC | O_NONBLOCK) != 0) {
    throw std::runtime_error(std::string("pipe: ") + std::strerror(errno));
  }
  std::promise<std::string> opened;
  auto result = opened.get_future();
  window_thread_ = std::thread([this, &opened] {
    window_loop(opened);
    SDL_TLSCleanup();  // SDL keeps per-thread data for threads it did not start
  });
  const std::string error = result.get();
  if (!error.empty()) {
    window_thread_.join();
    close(signal_pipe_[0]);
    close(signal_pipe_[1]);
    throw std::runtime_error(error);
  }
  signals_ = std::make_unique<ProcessSignals>(signal_pipe_[1], -1, termios{});
  signal_thread_ = std::thread([this] { signal_loop(); });
  machine_.video().set_change_observer([this] {
    if (!video_changed_.exchange(true)) wake();
  });
}

WindowSession::~WindowSession() {
  machine_.video().set_change_observer({});
  stopping_.store(true);
  wake();
  window_thread_.join();
  [[maybe_unused]] const ssize_t written = write(signal_pipe_[1], "x", 1);
  signal_thread_.join();
  signals_.reset();
  close(signal_pipe_[0]);
  close(signal_pipe_[1]);
}

Nanoseconds WindowSession::elapsed() const {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() -
                                                              start_)
      .count();
}

void WindowSession::wake() {
  const std::uint32_t type = wake_event_.load();
  if (type == 0) return;
  SDL_Event event{};
  event.type = type;
  SDL_PushEvent(&event);
}

void WindowSession::signal_loop() {
  while (!stopping_.load()) {
    pollfd fd{signal_pipe_[0], POLLIN, 0};
    if (poll(&fd, 1, -1) < 0 && errno != EINTR) return;
    char buffer[64];
    while (read(signal_pipe_[0], buffer, sizeof buffer) > 0) {
    }
    const unsigned pending = ProcessSignals::take_pending();
    for (const int s : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) {
      if ((pending & (1u << s)) == 0) continue;
      StopCause expected = StopCause::none;
      if (stop_cause_.compare_exchange_strong(expected, StopCause::signal)) stop_signal_.store(s);
      machine_.request_stop();
    }
  }
}

std::optional<WindowSession::Screenshot> WindowSession::screenshot(
    std::chrono::milliseconds timeout) {
  std::unique_lock lock(screenshot_mutex_);
  screenshot_.reset();
  screenshot_wanted_ = true;
  lock.unlock();
  wake();
  lock.lock();
  screenshot_done_.wait_for(lock, timeout, [this] { return screenshot_.has_value(); });
  screenshot_wanted_ = false;
  return std::exchange(screenshot_, std::nullopt);
}

void WindowSession::window_loop(std::promise<std::string>& opened) {
  Sdl sdl;
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  // The window system's own framebuffer (shared memory on X11), not one drawn through OpenGL:
  // only changed rectangles are sent, and a machine without a GPU renders no GL in software.
  SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  // Alt-Tab and the like must not minimise a full-screen window that lost the focus.
  SDL_SetHint(SDL_HINT_VIDEO_MINIMIZE_ON_FOCUS_LOSS, "0");
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
    opened.set_value(std::string("cannot open a window: ") + SDL_GetError());
    if (SDL_WasInit(0) == 0) SDL_Quit();
    return;
  }
  sdl.video_started = true;
  int scale = options_.scale;
  if (scale <= 0) {
    SDL_DisplayMode desktop{};
    scale = SDL_GetDesktopDisplayMode(0, &desktop) == 0
                ? initial_scale(desktop.w, desktop.h, options_.aspect)
                : 1;
  }
  const PictureRect unit =
      picture_layout(pixels::kDisplayWidth, pixels::kDisplayWidth, options_.aspect);
  Uint32 flags = SDL_WINDOW_RESIZABLE;
  if (options_.full_screen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
  sdl.window =
      SDL_CreateWindow(options_.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                       unit.width * scale, unit.height * scale, flags);
  if (sdl.window != nullptr)
    SDL_SetWindowMinimumSize(sdl.window, pixels::kDisplayWidth / 2, pixels::kDisplayHeight / 2);
  const std::uint32_t wake_type = sdl.window != nullptr ? SDL_RegisterEvents(1) : 0;
  if (sdl.window == nullptr || SDL_GetWindowSurface(sdl.window) == nullptr ||
      wake_type == static_cast<std::uint32_t>(-1)) {
    opened.set_value(std::string("cannot open a window: ") + SDL_GetError());
    return;
  }
  wake_event_.store(wake_type);
  SDL_StartTextInput();
  opened.set_value("");

  SdlKeyInput keys;
  std::vector<pixels::KeyAction> actions;
  Nanoseconds last_frame = -kFrameInterval;
  bool dirty = true;
  pixels::BlinkPhase shown_phase;
  pixels::FrameTimers timers;

  WindowPainter painter;
  const auto draw = [&](bool for_screenshot) {
    const Nanoseconds began = elapsed();
    const VideoSnapshot snapshot = machine_.video().snapshot();
    const pixels::BlinkPhase phase = pixels::BlinkPhase::at(elapsed());
    const pixels::Frame frame =
        pixels::rasterize(snapshot, pixels::text_mode_font(), phase, &timers);
    shown_phase = phase;
    // The window's surface is in the window system's pixel format; the painter's pixels are
    // copied into it, the changed rectangle only.
    SDL_Surface* surface = SDL_GetWindowSurface(sdl.window);
    if (surface == nullptr) return;
    if (const auto changed = painter.paint(frame, surface->w, surface->h, options_.aspect)) {
      SDL_Surface* source = SDL_CreateRGBSurfaceWithFormatFrom(
          const_cast<std::uint32_t*>(painter.pixels().data()), painter.width(), painter.height(),
          32, painter.width() * 4, SDL_PIXELFORMAT_ARGB8888);
      if (source != nullptr) {
        SDL_Rect from{changed->x, changed->y, changed->width, changed->height};
        SDL_Rect to = from;
        SDL_BlitSurface(source, &from, surface, &to);
        SDL_FreeSurface(source);
        SDL_UpdateWindowSurfaceRects(sdl.window, &from, 1);
      }
    }
    if (for_screenshot) {
      Screenshot shot;
      shot.width = surface->w;
      shot.height = surface->h;
      shot.pixels.resize(static_cast<std::size_t>(shot.width * shot.height));
      if (SDL_LockSurface(surface) == 0) {
        const int converted = SDL_ConvertPixels(
            surface->w, surface->h, surface->format->format, surface->pixels, surface->pitch,
            SDL_PIXELFORMAT_ARGB8888, shot.pixels.data(), shot.width * 4);
        SDL_UnlockSurface(surface);
        if (converted == 0) {
          for (std::uint32_t& p : shot.pixels) p &= 0xFFFFFFu;
          shot.picture = painter.picture();
          shot.snapshot = snapshot;
          shot.phase = phase;
          std::lock_guard lock(screenshot_mutex_);
          screenshot_ = std::move(shot);
          screenshot_done_.notify_all();
        }
      }
    }
    const Nanoseconds took = elapsed() - began;
    drawing_time_.fetch_add(took);
    if (took > longest_frame_.load()) longest_frame_.store(took);
    frames_.fetch_add(1);
  };

  const auto handle = [&](const SDL_Event& event) {
    if (event.type == SDL_QUIT ||
        (event.type == SDL_WINDOWEVENT && event.window.event == SDL_WINDOWEVENT_CLOSE)) {
      StopCause expected = StopCause::none;
      stop_cause_.compare_exchange_strong(expected, StopCause::window_closed);
      machine_.request_stop();
      return;
    }
    if (event.type == SDL_WINDOWEVENT) {
      // A new size, or the window system lost what the window showed.
      painter.invalidate();
      dirty = true;
      return;
    }
    keys.handle(event, actions);
    for (const pixels::KeyAction& action : actions) {
      switch (action.kind) {
        case pixels::KeyAction::Kind::key:
          machine_.type_key(action.key);
          break;
        case pixels::KeyAction::Kind::ctrl_break:
          machine_.press_ctrl_break();
          break;
        case pixels::KeyAction::Kind::toggle_full_screen: {
          const bool full = (SDL_GetWindowFlags(sdl.window) & SDL_WINDOW_FULLSCREEN) != 0;
          SDL_SetWindowFullscreen(sdl.window, full ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
          painter.invalidate();
          dirty = true;
          break;
        }
        case pixels::KeyAction::Kind::none:
        case pixels::KeyAction::Kind::text_follows:
          break;
      }
    }
    actions.clear();
  };

  while (!stopping_.load()) {
    const Nanoseconds now = elapsed();
    if (video_changed_.exchange(false)) dirty = true;
    bool shot_wanted = false;
    {
      std::lock_guard lock(screenshot_mutex_);
      shot_wanted = screenshot_wanted_ && !screenshot_.has_value();
    }
    const pixels::BlinkPhase phase = pixels::BlinkPhase::at(now);
    if ((timers.cursor_shown && phase.cursor_visible != shown_phase.cursor_visible) ||
        (timers.characters_blink && phase.characters_visible != shown_phase.characters_visible)) {
      dirty = true;
    }
    // At most 60 frames a second; a screenshot is drawn at once.
    if (shot_wanted || (dirty && now >= last_frame + kFrameInterval)) {
      draw(shot_wanted);
      last_frame = now;
      dirty = false;
    }
    Nanoseconds deadline = kNever;
    if (dirty) {
      deadline = last_frame + kFrameInterval;
    } else if (timers.cursor_shown) {
      deadline = next_edge(now, pixels::BlinkPhase::kCursorHalfPeriod);
    } else if (timers.characters_blink) {
      deadline = next_edge(now, pixels::BlinkPhase::kCharacterHalfPeriod);
    }
    SDL_Event event;
    if (SDL_WaitEventTimeout(&event,
                             timeout_ms(deadline == kNever ? kNever : deadline - elapsed())) != 0) {
      handle(event);
      while (SDL_PollEvent(&event) != 0) handle(event);
    }
  }
  wake_event_.store(0);
  SDL_StopTextInput();
}

}  // namespace pc::host
