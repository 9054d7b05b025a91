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
#include <exception>
#include <stdexcept>
#include <utility>
#include <vector>

#include "pc/host/stderr_muted.h"
#include "pc/host/window/sdl_key_input.h"
#include "pc/host/window/window_icon.h"
#include "pc/host/window/window_painter.h"
#include "pc/pixels/cp437_font.h"
#include "pc/pixels/screen_rasterizer.h"
#include "pc/utf8.h"

namespace pc::host {
namespace {

int timeout_ms(Nanoseconds wait) {
  if (wait == kForever) return -1;
  if (wait <= 0) return 0;
  return static_cast<int>((wait + kNanosecondsPerMillisecond - 1) / kNanosecondsPerMillisecond);
}

Nanoseconds since(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() -
                                                              start)
      .count();
}

}  // namespace

// The window thread's own: SDL's window, the painter and what it last drew.
class WindowSession::Loop {
 public:
  explicit Loop(WindowSession& session) : session_(session) {}
  ~Loop();
  Loop(const Loop&) = delete;
  Loop& operator=(const Loop&) = delete;

  // Opens the window; throws std::runtime_error, with the reason, when it cannot.
  void open();
  // Draws and takes events until the session stops.
  void run();

 private:
  // SDL's video on the window system the environment names.
  void start_video();
  void draw();
  void read_back(SDL_Surface* surface, ShownFrame& frame) const;
  // Whether the screen changed or a blink came since the last frame.
  void look_for_changes(Nanoseconds now);
  // When the loop must wake by itself: the next frame's slot, or the next blink.
  Nanoseconds next_deadline(Nanoseconds now) const;
  void handle(const SDL_Event& event);
  void act_on(const pixels::KeyAction& action);
  void toggle_full_screen();

  WindowSession& session_;
  SDL_Window* window_ = nullptr;
  bool video_started_ = false;
  SdlKeyInput keys_;
  std::vector<pixels::KeyAction> actions_;
  pixels::ScreenRasterizer rasterizer_;
  WindowPainter painter_;
  Nanoseconds last_frame_ = -BlinkPhase::kFrameInterval;
  bool dirty_ = true;
  BlinkPhase shown_phase_;
  FrameTimers timers_;
};

WindowSession::Loop::~Loop() {
  if (window_ != nullptr) SDL_DestroyWindow(window_);
  if (video_started_) {
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    if (SDL_WasInit(0) == 0) SDL_Quit();
  }
}

// Only the window systems the environment names are tried (SDL would go on to the console's
// own drivers, and run on unseen where none shows a window), each as SDL's driver for it;
// $SDL_VIDEODRIVER, where set, is the user's own choice.
void WindowSession::Loop::start_video() {
  std::vector<std::pair<std::string, std::string>> systems;  // SDL's driver, and where it is
  const char* chosen = std::getenv("SDL_VIDEODRIVER");
  if (chosen != nullptr && *chosen != '\0') {
    systems.emplace_back("", std::string("SDL_VIDEODRIVER=") + chosen);
  } else {
    for (const auto& [name, driver] :
         {std::pair{"DISPLAY", "x11"}, std::pair{"WAYLAND_DISPLAY", "wayland"}}) {
      const char* value = std::getenv(name);
      if (value != nullptr && *value != '\0') {
        systems.emplace_back(driver, std::string(name) + "=" + value);
      }
    }
  }
  std::string tried;
  std::string why = "no window system is named";
  for (const auto& [driver, where] : systems) {
    if (!driver.empty()) SDL_SetHint(SDL_HINT_VIDEODRIVER, driver.c_str());
    if (with_stderr_muted([] { return SDL_InitSubSystem(SDL_INIT_VIDEO); }) == 0) return;
    tried += (tried.empty() ? "" : " or ") + where;
    why = SDL_GetError();
  }
  if (SDL_WasInit(0) == 0) SDL_Quit();
  // The environment's and the library's words are shown as text, whatever bytes they hold.
  throw std::runtime_error(printable_text("cannot open a window on " + tried + ": " + why));
}

void WindowSession::Loop::open() {
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  // The window system's own framebuffer (shared memory on X11), not one drawn through OpenGL:
  // only changed rectangles are sent, and a machine without a GPU renders no GL in software.
  SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  // Alt-Tab and the like must not minimise a full-screen window that lost the focus.
  SDL_SetHint(SDL_HINT_VIDEO_MINIMIZE_ON_FOCUS_LOSS, "0");
  start_video();
  video_started_ = true;
  const WindowOptions& options = session_.options_;
  int scale = options.scale;
  if (scale <= 0) {
    SDL_DisplayMode desktop{};
    scale = SDL_GetDesktopDisplayMode(0, &desktop) == 0
                ? initial_scale(desktop.w, desktop.h, options.aspect)
                : 1;
  }
  const PictureRect unit =
      picture_layout(pixels::kDisplayWidth, pixels::kDisplayWidth, options.aspect);
  Uint32 flags = SDL_WINDOW_RESIZABLE;
  if (options.full_screen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
  window_ = SDL_CreateWindow(
      front_end_title(options.title, options.notice, session_.machine_.program_title()).c_str(),
      SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, unit.width * scale, unit.height * scale,
      flags);
  if (window_ != nullptr) {
    SDL_SetWindowMinimumSize(window_, pixels::kDisplayWidth / 2, pixels::kDisplayHeight / 2);
    // The package's icon for the window manager (SDL copies the pixels).
    SDL_Surface* icon = SDL_CreateRGBSurfaceWithFormatFrom(
        const_cast<std::uint8_t*>(kWindowIcon), kWindowIconSize, kWindowIconSize, 32,
        kWindowIconSize * 4, SDL_PIXELFORMAT_RGBA32);
    if (icon != nullptr) {
      SDL_SetWindowIcon(window_, icon);
      SDL_FreeSurface(icon);
    }
  }
  const std::uint32_t wake_type = window_ != nullptr ? SDL_RegisterEvents(1) : 0;
  if (window_ == nullptr || SDL_GetWindowSurface(window_) == nullptr ||
      wake_type == static_cast<std::uint32_t>(-1)) {
    throw std::runtime_error(std::string("cannot open a window: ") + SDL_GetError());
  }
  session_.wake_event_.store(wake_type);
  SDL_StartTextInput();
}

void WindowSession::Loop::run() {
  while (!session_.stopping_.load()) {
    const Nanoseconds now = session_.elapsed();
    look_for_changes(now);
    // At most 60 frames a second.
    if (dirty_ && now >= last_frame_ + BlinkPhase::kFrameInterval) {
      draw();
      last_frame_ = now;
      dirty_ = false;
    }
    const Nanoseconds deadline = next_deadline(now);
    SDL_Event event;
    if (SDL_WaitEventTimeout(
            &event, timeout_ms(deadline == kForever ? kForever : deadline - session_.elapsed())) !=
        0) {
      handle(event);
      while (SDL_PollEvent(&event) != 0) handle(event);
    }
  }
  session_.wake_event_.store(0);
  SDL_StopTextInput();
}

void WindowSession::Loop::look_for_changes(Nanoseconds now) {
  if (session_.video_changed_.exchange(false)) dirty_ = true;
  if (session_.title_changed_.exchange(false)) {
    const WindowOptions& options = session_.options_;
    SDL_SetWindowTitle(
        window_,
        front_end_title(options.title, options.notice, session_.machine_.program_title()).c_str());
  }
  const BlinkPhase phase = BlinkPhase::at(now);
  if ((timers_.cursor_shown && phase.cursor_visible != shown_phase_.cursor_visible) ||
      (timers_.characters_blink && phase.characters_visible != shown_phase_.characters_visible)) {
    dirty_ = true;
  }
}

Nanoseconds WindowSession::Loop::next_deadline(Nanoseconds now) const {
  if (dirty_) return last_frame_ + BlinkPhase::kFrameInterval;
  return BlinkPhase::next_change(now, timers_);
}

void WindowSession::Loop::draw() {
  ShownFrame frame;
  frame.began = session_.elapsed();
  frame.snapshot = session_.machine_.video().snapshot();
  frame.phase = BlinkPhase::at(session_.elapsed());
  // Only the cells that changed are drawn again, and only their pixels looked at.
  const std::optional<pixels::FrameRect> cells =
      rasterizer_.draw(frame.snapshot, pixels::text_mode_font(), frame.phase, &timers_);
  const pixels::Frame& picture = rasterizer_.frame();
  shown_phase_ = frame.phase;
  // The window's surface is in the window system's pixel format; the painter's pixels are
  // copied into it, the changed rectangle only.
  SDL_Surface* surface = SDL_GetWindowSurface(window_);
  if (surface == nullptr) return;
  if (const auto changed = painter_.paint(picture, surface->w, surface->h, session_.options_.aspect,
                                          cells.value_or(pixels::FrameRect{}))) {
    SDL_Surface* source = SDL_CreateRGBSurfaceWithFormatFrom(
        const_cast<std::uint32_t*>(painter_.pixels().data()), painter_.width(), painter_.height(),
        32, painter_.width() * 4, SDL_PIXELFORMAT_ARGB8888);
    if (source != nullptr) {
      SDL_Rect from{changed->x, changed->y, changed->width, changed->height};
      SDL_Rect to = from;
      SDL_BlitSurface(source, &from, surface, &to);
      SDL_FreeSurface(source);
      SDL_UpdateWindowSurfaceRects(window_, &from, 1);
    }
  }
  FrameObserver* const observer = session_.observer_.load();
  if (observer == nullptr) return;
  if (observer->wants_picture()) read_back(surface, frame);
  frame.took = session_.elapsed() - frame.began;
  observer->frame_shown(frame);
}

// The window's pixels as the window system holds them, back in 0xRRGGBB.
void WindowSession::Loop::read_back(SDL_Surface* surface, ShownFrame& frame) const {
  ShownFrame::Picture& picture = frame.picture;
  std::vector<std::uint32_t> pixels(static_cast<std::size_t>(surface->w * surface->h));
  if (SDL_LockSurface(surface) != 0) return;
  const int converted =
      SDL_ConvertPixels(surface->w, surface->h, surface->format->format, surface->pixels,
                        surface->pitch, SDL_PIXELFORMAT_ARGB8888, pixels.data(), surface->w * 4);
  SDL_UnlockSurface(surface);
  if (converted != 0) return;
  for (std::uint32_t& p : pixels) p &= 0xFFFFFFu;
  picture.width = surface->w;
  picture.height = surface->h;
  picture.pixels = std::move(pixels);
  const PictureRect& display = painter_.picture();
  picture.display_x = display.x;
  picture.display_y = display.y;
  picture.display_width = display.width;
  picture.display_height = display.height;
}

void WindowSession::Loop::handle(const SDL_Event& event) {
  if (event.type == SDL_QUIT ||
      (event.type == SDL_WINDOWEVENT && event.window.event == SDL_WINDOWEVENT_CLOSE)) {
    session_.stop_from_outside(StopCause::window_closed, 0);
    return;
  }
  if (event.type == SDL_WINDOWEVENT) {
    // A new size, or the window system lost what the window showed.
    painter_.invalidate();
    dirty_ = true;
    return;
  }
  keys_.handle(event, actions_);
  for (const pixels::KeyAction& action : actions_) act_on(action);
  actions_.clear();
}

void WindowSession::Loop::act_on(const pixels::KeyAction& action) {
  Machine& machine = session_.machine_;
  switch (action.kind) {
    case pixels::KeyAction::Kind::key:
      machine.type_key(action.key);
      break;
    case pixels::KeyAction::Kind::pressed:
      machine.press_key(action.place);
      break;
    case pixels::KeyAction::Kind::released:
      machine.release_key(action.place);
      break;
    case pixels::KeyAction::Kind::ctrl_break:
      machine.press_ctrl_break();
      break;
    case pixels::KeyAction::Kind::toggle_full_screen:
      toggle_full_screen();
      break;
    case pixels::KeyAction::Kind::none:
    case pixels::KeyAction::Kind::text_follows:
      break;
  }
}

void WindowSession::Loop::toggle_full_screen() {
  const bool full = (SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN) != 0;
  SDL_SetWindowFullscreen(window_, full ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
  painter_.invalidate();
  dirty_ = true;
}

WindowSession::WindowSession(Machine& machine, WindowOptions options)
    : machine_(machine), options_(std::move(options)) {}

WindowSession::~WindowSession() {
  stop();
}

void WindowSession::start() {
  start_ = std::chrono::steady_clock::now();
  if (pipe2(signal_pipe_, O_CLOEXEC | O_NONBLOCK) != 0) {
    throw std::runtime_error(std::string("pipe: ") + std::strerror(errno));
  }
  std::promise<void> opened;
  auto result = opened.get_future();
  window_thread_ = std::thread([this, &opened] {
    {
      Loop loop(*this);
      bool open = false;
      try {
        loop.open();
        open = true;
        opened.set_value();
      } catch (const std::runtime_error&) {
        opened.set_exception(std::current_exception());
      }
      if (open) loop.run();
    }
    SDL_TLSCleanup();  // SDL keeps per-thread data for threads it did not start
  });
  try {
    result.get();
  } catch (const std::runtime_error&) {
    window_thread_.join();
    close(signal_pipe_[0]);
    close(signal_pipe_[1]);
    throw;
  }
  running_ = true;
  machine_.set_reports_key_releases(true);
  signals_ = std::make_unique<ProcessSignals>(signal_pipe_[1], -1, termios{});
  signal_thread_ = std::thread([this] { signal_loop(); });
  machine_.video().set_change_observer([this] {
    if (!video_changed_.exchange(true)) wake();
  });
  machine_.set_title_observer([this] {
    if (!title_changed_.exchange(true)) wake();
  });
}

void WindowSession::stop() {
  if (!running_) return;
  running_ = false;
  machine_.set_reports_key_releases(false);
  machine_.video().set_change_observer({});
  machine_.set_title_observer({});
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
  return since(start_);
}

void WindowSession::wake() {
  const std::uint32_t type = wake_event_.load();
  if (type == 0) return;
  SDL_Event event{};
  event.type = type;
  SDL_PushEvent(&event);
}

void WindowSession::stop_from_outside(StopCause cause, int signal_number) {
  StopCause expected = StopCause::none;
  if (stop_cause_.compare_exchange_strong(expected, cause)) stop_signal_.store(signal_number);
  machine_.request_stop();
}

void WindowSession::signal_loop() {
  while (!stopping_.load()) {
    pollfd fd{signal_pipe_[0], POLLIN, 0};
    if (poll(&fd, 1, -1) < 0 && errno != EINTR) return;
    char buffer[64];
    while (read(signal_pipe_[0], buffer, sizeof buffer) > 0) {
    }
    if (const int stop = ProcessSignals::take_pending().stop; stop != 0) {
      stop_from_outside(StopCause::signal, stop);
    }
  }
}

}  // namespace pc::host
