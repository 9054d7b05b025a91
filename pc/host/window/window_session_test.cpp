/*
 * Runs a real WindowSession against a private Xvfb server and checks both directions of its
 * traffic. For the screen, a test writes to the machine's video, the window thread draws it, and
 * the frame observer hands back the window's own pixels with the snapshot and blink phase to
 * compare them with. For the keyboard, a test pushes events into SDL's queue, the window thread
 * takes them in order, and the test reads the resulting keys from the machine. Since drawing and
 * key handling happen on another thread, the tests wait for results under a time limit.
 */
#include "pc/host/window/window_session.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <set>
#include <thread>

#include "pc/host/host_machine.h"
#include "pc/pixels/cp437_font.h"
#include "pc/testing/display_picture.h"
#include "pc/testing/frame_catcher.h"
#include "tests/support/xvfb_server.h"

namespace pc::host {
namespace {

using test_support::XvfbServer;
using namespace std::chrono_literals;

class WindowSessionTest : public testing::Test {
 protected:
  // One server serves the whole suite. Without Xvfb the pointer stays null, which
  // TearDownTestSuite can delete harmlessly.
  static void SetUpTestSuite() {
    if (!XvfbServer::available()) return;
    server_ = new XvfbServer();
  }
  static void TearDownTestSuite() {
    delete server_;
    server_ = nullptr;
  }
  void SetUp() override {
    // The skip returns from SetUp, so the null server_ is not dereferenced below.
    if (!XvfbServer::available()) GTEST_SKIP() << "Xvfb is not installed (scripts/deps)";
    ASSERT_FALSE(server_->display().empty()) << "Xvfb did not start";
    // SDL_VIDEODRIVER takes precedence when the session picks a driver, so x11 is the only one
    // tried, and DISPLAY leads it to the test's server.
    setenv("DISPLAY", server_->display().c_str(), 1);
    unsetenv("WAYLAND_DISPLAY");
    setenv("SDL_VIDEODRIVER", "x11", 1);
  }
  // The observer is set before start() so that even the first frame reaches it. A test keeps the
  // returned window in a local variable, which is destroyed before the fixture's members: the
  // window thread is joined while machine_ and frames_ still exist.
  std::unique_ptr<WindowSession> open(int scale = 1) {
    WindowOptions options;
    options.title = "window test";
    options.scale = scale;
    auto window = std::make_unique<WindowSession>(machine_, options);
    window->observe_frames(&frames_);
    window->start();
    return window;
  }
  // The window as it shows the screen now.
  ShownFrame shoot() {
    // The generation is read before waiting, so a frame that satisfies the test holds everything
    // written up to this call. On a timeout the check fails and the caller goes on with a default
    // frame.
    const std::uint64_t now = machine_.video().generation();
    auto shot =
        frames_.wait_for([now](const ShownFrame& f) { return f.snapshot.generation >= now; }, 10s);
    EXPECT_TRUE(shot.has_value());
    return shot ? std::move(*shot) : ShownFrame{};
  }

  static XvfbServer* server_;
  HostMachine machine_{MachineConfig{}};
  FrameCatcher frames_;
};

XvfbServer* WindowSessionTest::server_ = nullptr;

TEST_F(WindowSessionTest, TextScreenPixelForPixelWithBlinkAndCursorOnAndOff) {
  Video& video = machine_.video();
  // Every character in many colours, a quarter of them blinking.
  for (int row = 0; row < 25; ++row) {
    for (int column = 0; column < 80; ++column) {
      // n runs from 0 to 1999, so its low byte passes through all 256 characters. Row 1, column 0
      // gives n = 80: character 80 with attribute (2960 + 1) & 0xFF = 0x91.
      const int n = row * 80 + column;
      video.write_cell(row, column, static_cast<std::uint8_t>(n),
                       static_cast<std::uint8_t>((n * 37 + row) & 0xFF));
    }
  }
  video.set_cursor_position(3, 5);
  video.set_cursor_visible(true);
  const auto window = open();
  // Character and cursor visibility make four combinations. The loop ends once all have been seen,
  // or after 100 shots with 60 ms between them, and each shot must match the screen in whatever
  // phase it was drawn.
  std::set<std::pair<bool, bool>> phases;
  for (int i = 0; i < 100 && phases.size() < 4; ++i) {
    const auto shot = shoot();
    ASSERT_EQ(shot.picture.width, 640);
    ASSERT_EQ(shot.picture.height, 400);
    EXPECT_EQ(differing_pixels(shot, pixels::text_mode_font()), 0);
    phases.emplace(shot.phase.characters_visible, shot.phase.cursor_visible);
    std::this_thread::sleep_for(60ms);
  }
  EXPECT_EQ(phases.size(), 4u) << "every blink phase was seen";
}

TEST_F(WindowSessionTest, FortyColumnsAndTheGraphicsScreensWithTheirTextLayer) {
  Video& video = machine_.video();
  const auto window = open(2);
  for (const int mode : {1, 4, 5, 6}) {
    video.set_mode(mode);
    for (int y = 0; y < 200; ++y) {
      // Stripes three pixels wide that shift with each row: x = 7, y = 1 gives (2 ^ 1) & 3 = 3.
      for (int x = 0; x < 640; ++x) video.plot(x, y, static_cast<std::uint8_t>((x / 3 ^ y) & 3));
    }
    for (int column = 0; column < video.columns(); ++column) {
      // The text runs diagonally and wraps after 25 rows, so column 30 lands in row 5. It is
      // written after the plotting, over pixels already set.
      video.write_cell(column % 25, column, static_cast<std::uint8_t>(column * 7 + 1),
                       static_cast<std::uint8_t>(column));
    }
    const auto shot = shoot();
    EXPECT_EQ(shot.snapshot.mode, mode);
    EXPECT_EQ(shot.picture.width, 1280);
    EXPECT_EQ(shot.picture.display_width, 1280);
    EXPECT_EQ(shot.picture.display_height, 800);
    EXPECT_EQ(differing_pixels(shot, pixels::text_mode_font()), 0) << "mode " << mode;
  }
}

// Pushes key events as SDL delivers them.
void push_key(bool down, SDL_Scancode scancode, SDL_Keycode sym, Uint16 mod = KMOD_NONE) {
  // SDL_PushEvent copies the event, so a local will do, and returns 1 when it was queued. It
  // leaves SDL's own keyboard state alone: the modifiers travel only in keysym.mod.
  SDL_Event event{};
  event.type = down ? SDL_KEYDOWN : SDL_KEYUP;
  event.key.state = down ? SDL_PRESSED : SDL_RELEASED;
  event.key.keysym.scancode = scancode;
  event.key.keysym.sym = sym;
  event.key.keysym.mod = mod;
  ASSERT_EQ(SDL_PushEvent(&event), 1) << SDL_GetError();
}
// Sends no text event; a key whose character comes from SDL's text input needs push_text between
// its press and release.
void press(SDL_Scancode scancode, SDL_Keycode sym, Uint16 mod = KMOD_NONE) {
  push_key(true, scancode, sym, mod);
  push_key(false, scancode, sym, mod);
}
void push_text(const char* utf8) {
  SDL_Event event{};
  event.type = SDL_TEXTINPUT;
  SDL_strlcpy(event.text.text, utf8, sizeof event.text.text);
  ASSERT_EQ(SDL_PushEvent(&event), 1) << SDL_GetError();
}

TEST_F(WindowSessionTest, KeyEventsReachTheMachineAsPcKeysAndTheirReleasesToo) {
  int breaks = 0;
  const InstalledHandler counting = machine_.set_break_handler([&breaks] { ++breaks; });
  EXPECT_FALSE(machine_.reports_key_releases());
  const auto window = open();
  EXPECT_TRUE(machine_.reports_key_releases());
  press(SDL_SCANCODE_F1, SDLK_F1);
  press(SDL_SCANCODE_F12, SDLK_F12, KMOD_LSHIFT);
  press(SDL_SCANCODE_X, SDLK_x, KMOD_LALT);
  press(SDL_SCANCODE_C, SDLK_c, KMOD_LCTRL);
  press(SDL_SCANCODE_KP_7, SDLK_KP_7, KMOD_NUM);
  push_text("7");  // the keypad's own text: not typed twice
  press(SDL_SCANCODE_UP, SDLK_UP);
  push_key(true, SDL_SCANCODE_E, SDLK_e);
  push_text("é");  // a dead key's composition
  push_key(false, SDL_SCANCODE_E, SDLK_e);
  push_key(true, SDL_SCANCODE_Q, SDLK_a);  // an AZERTY layout
  push_text("a");
  // Alt held while the keypad spells 2, 5, 1 enters character 251, which arrives with scan code 0.
  push_key(true, SDL_SCANCODE_LALT, SDLK_LALT, KMOD_LALT);
  press(SDL_SCANCODE_KP_2, SDLK_KP_2, KMOD_LALT);
  press(SDL_SCANCODE_KP_5, SDLK_KP_5, KMOD_LALT);
  press(SDL_SCANCODE_KP_1, SDLK_KP_1, KMOD_LALT);
  push_key(false, SDL_SCANCODE_LALT, SDLK_LALT);
  press(SDL_SCANCODE_PAUSE, SDLK_PAUSE);
  press(SDL_SCANCODE_BACKSLASH, SDLK_BACKSLASH, KMOD_LCTRL);
  // Return goes last: once its keystroke is read, the window thread has already handled Pause and
  // Ctrl-\, which add no keystroke of their own.
  press(SDL_SCANCODE_RETURN, SDLK_RETURN);

  // Each pair is character and scan code; character 0 marks a key without one, such as F1 at 0x3B.
  // The composed é is 0x82 in code page 437, under the E key's 0x12.
  const std::vector<Keystroke> want = {
      {0, 0x3B}, {0, 0x88},    {0, 0x2D},   {0x03, 0x2E}, {'7', 0x47},
      {0, 0x48}, {0x82, 0x12}, {'a', 0x10}, {251, 0},     {0x0D, 0x1C},
  };
  std::vector<Keystroke> got;
  const auto deadline = std::chrono::steady_clock::now() + 10s;
  // Waiting in slices of 100 ms lets the loop check its overall limit, so a lost key fails the
  // comparison instead of hanging the test.
  while (got.size() < want.size() && std::chrono::steady_clock::now() < deadline) {
    if (machine_.wait_key_until(machine_.now() + milliseconds(100)))
      got.push_back(machine_.read_key());
  }
  EXPECT_EQ(got, want);
  EXPECT_EQ(breaks, 2);  // Pause and Ctrl-\ .
  // Every key pressed and let go, in order, by its place, each with its machine time (the
  // AZERTY key was never released; the keys' own modifiers were never pressed).
  const std::vector<std::pair<bool, std::uint8_t>> changes = {
      {true, 0x3B},  {false, 0x3B}, {true, 0x58},  {false, 0x58}, {true, 0x2D},  {false, 0x2D},
      {true, 0x2E},  {false, 0x2E}, {true, 0x47},  {false, 0x47}, {true, 0x48},  {false, 0x48},
      {true, 0x12},  {false, 0x12}, {true, 0x10},  {true, 0x38},  {true, 0x50},  {false, 0x50},
      {true, 0x4C},  {false, 0x4C}, {true, 0x4F},  {false, 0x4F}, {false, 0x38}, {true, 0x45},
      {false, 0x45}, {true, 0x2B},  {false, 0x2B}, {true, 0x1C},  {false, 0x1C},
  };
  std::vector<std::pair<bool, std::uint8_t>> heard;
  Nanoseconds last = 0;
  const auto change_deadline = std::chrono::steady_clock::now() + 10s;
  while (heard.size() < changes.size() && std::chrono::steady_clock::now() < change_deadline) {
    if (!machine_.wait_key_change_until(machine_.now() + milliseconds(100))) continue;
    while (const auto change = machine_.poll_key_change()) {
      heard.emplace_back(change->pressed, change->key.code);
      // Equal times are allowed; only going backwards is an error.
      EXPECT_GE(change->time, last);
      last = change->time;
    }
    while (machine_.poll_key()) {
    }
  }
  EXPECT_EQ(heard, changes);
  EXPECT_TRUE(machine_.key_held({0x10, false}));  // the AZERTY key
  // Stopped explicitly to check that release reporting is switched off again; the destructor's own
  // stop() then returns at once.
  window->stop();
  EXPECT_FALSE(machine_.reports_key_releases());
}

TEST_F(WindowSessionTest, ClosingTheWindowStopsTheMachine) {
  const auto window = open();
  SDL_Event event{};
  event.type = SDL_WINDOWEVENT;
  event.window.event = SDL_WINDOWEVENT_CLOSE;
  ASSERT_EQ(SDL_PushEvent(&event), 1);
  // The session records the cause before it asks the machine to stop, so the cause is already set
  // when RunStopped arrives. If the event were lost, the sleep would end without throwing and fail
  // the test.
  EXPECT_THROW(machine_.sleep_until(machine_.now() + seconds(10)), RunStopped);
  EXPECT_EQ(window->stop_cause(), WindowSession::StopCause::window_closed);
}

// Needs no fixture or server, since only the environment is read. The old values are copied into
// strings because setenv and unsetenv may invalidate what getenv returned.
TEST(WindowSystem, AvailableOnlyWithADisplayOrWaylandSocket) {
  const char* display = std::getenv("DISPLAY");
  const std::string saved = display != nullptr ? display : "";
  const char* wayland = std::getenv("WAYLAND_DISPLAY");
  const std::string saved_wayland = wayland != nullptr ? wayland : "";
  unsetenv("DISPLAY");
  unsetenv("WAYLAND_DISPLAY");
  EXPECT_FALSE(WindowSession::window_system_available());
  // An empty value counts as unset. DISPLAY stays empty for the next check, so there
  // WAYLAND_DISPLAY alone decides.
  setenv("DISPLAY", "", 1);
  EXPECT_FALSE(WindowSession::window_system_available());
  setenv("WAYLAND_DISPLAY", "wayland-0", 1);
  EXPECT_TRUE(WindowSession::window_system_available());
  unsetenv("WAYLAND_DISPLAY");
  setenv("DISPLAY", ":7", 1);
  EXPECT_TRUE(WindowSession::window_system_available());
  // Restores unset as unset, not as empty; WAYLAND_DISPLAY was already removed above.
  if (display != nullptr)
    setenv("DISPLAY", saved.c_str(), 1);
  else
    unsetenv("DISPLAY");
  if (wayland != nullptr) setenv("WAYLAND_DISPLAY", saved_wayland.c_str(), 1);
}

}  // namespace
}  // namespace pc::host
