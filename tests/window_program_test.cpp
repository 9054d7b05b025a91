// Both programs in a real window on a private X server: screenshots read back from SDL match
// the machine's screen rendered here independently, and SDL key events drive the programs.
// The real binaries get real X key events (xdotool) and end as they should.

#include <SDL.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <future>
#include <memory>
#include <string>
#include <thread>
#include <utility>

#include "copydrill/drill/copydrill_program.h"
#include "grouptrainer/trainer/group_trainer_program.h"
#include "pc/cp437.h"
#include "pc/host/host_machine.h"
#include "pc/host/window/window_session.h"
#include "pc/pixels/cp437_font.h"
#include "pc/testing/display_picture.h"
#include "pc/testing/frame_catcher.h"
#include "pc/utf8.h"
#include "senddrill/drill/send_drill_program.h"
#include "tests/support/process.h"
#include "tests/support/xvfb_server.h"

namespace {

using namespace std::chrono_literals;
using pc::host::WindowSession;
using pc::pixels::Cp437Font;
using pc::pixels::text_mode_font;
using test_support::XvfbServer;

std::string row_text(const pc::VideoSnapshot& s, int row) {
  std::string text;
  for (int column = 0; column < s.columns; ++column) {
    pc::append_utf8(text, pc::cp437_to_unicode(s.cell(row, column).character));
  }
  // On a blank row find_last_not_of gives npos, and npos + 1 wraps to 0, which makes the text
  // empty.
  return text.substr(0, text.find_last_not_of(' ') + 1);
}

// A program on the host machine in a window, its main flow on a thread of its own.
class WindowedProgram {
 public:
  explicit WindowedProgram(std::function<int(pc::Machine&)> program) {
    std::promise<void> ready;
    auto started = ready.get_future();
    thread_ = std::thread([this, program, &ready] {
      pc::host::HostMachine machine(pc::MachineConfig{});
      pc::host::WindowOptions options;
      options.title = "program test";
      options.scale = 1;
      WindowSession window(machine, options);
      window.observe_frames(&frames_);
      window.start();
      machine_ = &machine;
      window_ = &window;
      ready.set_value();
      try {
        status_ = program(machine);
      } catch (const pc::RunStopped&) {
        status_ = -1;
      }
      std::unique_lock lock(mutex_);
      ended_ = true;
      ended_signal_.notify_all();
      ended_signal_.wait(lock, [this] { return released_; });
    });
    started.wait();
  }
  ~WindowedProgram() {
    machine_->request_stop();
    {
      std::lock_guard lock(mutex_);
      released_ = true;
    }
    ended_signal_.notify_all();
    thread_.join();
  }
  WindowSession& window() { return *window_; }
  pc::Machine& machine() { return *machine_; }

  // Waits until the window shows a frame that `wanted` takes.
  std::optional<pc::ShownFrame> wait_for(const std::function<bool(const pc::ShownFrame&)>& wanted) {
    return frames_.wait_for(wanted, 60s);
  }
  // Waits until the window shows `text` on some row; the frame of that moment.
  std::optional<pc::ShownFrame> wait_for_text(const std::string& text) {
    return wait_for([&text](const pc::ShownFrame& frame) {
      for (int row = 0; row < 25; ++row) {
        if (row_text(frame.snapshot, row).find(text) != std::string::npos) return true;
      }
      return false;
    });
  }
  std::optional<int> wait_for_end() {
    std::unique_lock lock(mutex_);
    if (!ended_signal_.wait_for(lock, 20s, [this] { return ended_; })) return std::nullopt;
    return status_;
  }

 private:
  pc::FrameCatcher frames_;
  pc::Machine* machine_ = nullptr;
  WindowSession* window_ = nullptr;
  std::mutex mutex_;
  // Signals both ways: ended_ from the program's thread and released_ from the destructor, each
  // set under mutex_. status_ is written before ended_, so whoever has seen ended_ under the lock
  // reads its final value.
  std::condition_variable ended_signal_;
  bool ended_ = false;
  bool released_ = false;
  int status_ = 0;
  std::thread thread_;
};

// Returns void because ASSERT_EQ needs that; a failure leaves only this helper, and the test goes
// on. SDL_PushEvent gives 1 when the event was queued, 0 when a filter dropped it.
void push(SDL_EventType type, SDL_Scancode scancode, SDL_Keycode sym, Uint16 mod = KMOD_NONE) {
  SDL_Event event{};
  event.type = type;
  event.key.keysym = SDL_Keysym{scancode, sym, mod, 0};
  ASSERT_EQ(SDL_PushEvent(&event), 1) << SDL_GetError();
}
// Types text as a US keyboard and SDL's text input deliver it.
void type(const std::string& text) {
  for (const char c : text) {
    // SDL numbers its digit scancodes 1 to 9 and then 0, so '0' needs a case of its own.
    // Characters other than a-z and 0-9 keep the scancode of the space bar.
    SDL_Scancode scancode = SDL_SCANCODE_SPACE;
    if (c >= 'a' && c <= 'z') scancode = static_cast<SDL_Scancode>(SDL_SCANCODE_A + (c - 'a'));
    if (c >= '1' && c <= '9') scancode = static_cast<SDL_Scancode>(SDL_SCANCODE_1 + (c - '1'));
    if (c == '0') scancode = SDL_SCANCODE_0;
    push(SDL_KEYDOWN, scancode, c);
    SDL_Event text_event{};
    text_event.type = SDL_TEXTINPUT;
    text_event.text.text[0] = c;
    ASSERT_EQ(SDL_PushEvent(&text_event), 1);
    push(SDL_KEYUP, scancode, c);
  }
}
// Sends no text event, unlike type(): for keys such as Return and Alt-X that enter no text.
void press(SDL_Scancode scancode, SDL_Keycode sym, Uint16 mod = KMOD_NONE) {
  push(SDL_KEYDOWN, scancode, sym, mod);
  push(SDL_KEYUP, scancode, sym, mod);
}

// The tests of a suite share one X server. Where Xvfb is missing server_ stays null, and SetUp()
// skips before using it.
class WindowProgramTest : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    if (XvfbServer::available()) server_ = new XvfbServer();
  }
  static void TearDownTestSuite() {
    delete server_;
    // WindowBinaryTest inherits these suite functions and starts a server of its own, so no stale
    // pointer may remain.
    server_ = nullptr;
  }
  void SetUp() override {
    if (!XvfbServer::available()) GTEST_SKIP() << "Xvfb is not installed (scripts/deps)";
    ASSERT_FALSE(server_->display().empty()) << "Xvfb did not start";
    setenv("DISPLAY", server_->display().c_str(), 1);
    // Both settings keep SDL on the private X server even when the tests run from a Wayland
    // desktop. Binaries started through the shell inherit them.
    unsetenv("WAYLAND_DISPLAY");
    setenv("SDL_VIDEODRIVER", "x11", 1);
  }
  static XvfbServer* server_;
};

XvfbServer* WindowProgramTest::server_ = nullptr;

TEST_F(WindowProgramTest, CopyDrillTitleAndPromptsPixelForPixel) {
  WindowedProgram run(
      [](pc::Machine& machine) { return copydrill::CopyDrillProgram(machine).run(); });
  // The title: the graphics screen with its text layer.
  auto shot = run.wait_for([](const pc::ShownFrame& frame) { return frame.snapshot.graphics(); });
  ASSERT_TRUE(shot);
  EXPECT_EQ(differing_pixels(*shot, text_mode_font()), 0);

  type("x");  // any key ends the title
  shot = run.wait_for_text("SPEED IN WPM (5-25)?");
  ASSERT_TRUE(shot);
  EXPECT_TRUE(shot->snapshot.graphics());  // the first prompt is under the title's picture
  EXPECT_EQ(differing_pixels(*shot, text_mode_font()), 0);
  type("20");
  press(SDL_SCANCODE_RETURN, SDLK_RETURN);
  shot = run.wait_for_text("NUMBER OF CHARACTERS TO SEND?");
  ASSERT_TRUE(shot);
  EXPECT_EQ(differing_pixels(*shot, text_mode_font()), 0);
}

TEST_F(WindowProgramTest, GroupTrainerQuestionsAndAltX) {
  WindowedProgram run(
      [](pc::Machine& machine) { return grouptrainer::GroupTrainerProgram(machine).run(); });
  auto shot = run.wait_for_text("Input words per minute rate -");
  ASSERT_TRUE(shot);
  EXPECT_EQ(differing_pixels(*shot, text_mode_font()), 0);
  type("13");
  // The keypad's Enter here and Return for the later answers, so both keys are tried.
  press(SDL_SCANCODE_KP_ENTER, SDLK_KP_ENTER);
  ASSERT_TRUE(run.wait_for_text("Input character rate (wpm) -"));
  type("18");
  press(SDL_SCANCODE_RETURN, SDLK_RETURN);
  ASSERT_TRUE(run.wait_for_text("Input audio frequency -"));
  type("700");
  press(SDL_SCANCODE_RETURN, SDLK_RETURN);
  press(SDL_SCANCODE_RETURN, SDLK_RETURN);  // past the help screen
  shot = run.wait_for_text("w13 c18");
  ASSERT_TRUE(shot);
  EXPECT_EQ(differing_pixels(*shot, text_mode_font()), 0);
  press(SDL_SCANCODE_X, SDLK_x, KMOD_LALT);
  // A timeout (nullopt) and a stopped run (-1) both fail this, as neither equals 0.
  EXPECT_EQ(run.wait_for_end(), 0);
}

// The sending drill reads the key's real X presses and releases (xdotool keydown and keyup, one
// xdotool run so that its sleeps time the marks): a PARIS sent on the space bar at 6 wpm.
TEST_F(WindowProgramTest, SendDrillReadsAPARISKeyedWithRealPressesAndReleases) {
  if (std::system("command -v xdotool >/dev/null 2>&1") != 0) {
    GTEST_SKIP() << "xdotool is not installed (scripts/deps)";
  }
  WindowedProgram run([](pc::Machine& machine) {
    history::NullRecorder recorder;
    return senddrill::SendDrillProgram(machine, recorder).run();
  });
  ASSERT_TRUE(run.wait_for_text("Words per minute"));
  std::string keys =
      "xdotool search --sync --onlyvisible --name '^program test$' windowfocus --sync";
  // 6 wpm, 700 Hz, the straight key, free sending; a 200 ms unit, slow enough that a loaded
  // machine's delays stay well inside what the reading takes.
  keys += " key 6 Return Return 1 Return 3 Return sleep 1";
  const char* const paris[] = {".--.", ".-", ".-.", "..", "..."};
  for (const char* pattern : paris) {
    for (const char* e = pattern; *e != 0; ++e) {
      keys += std::string(" keydown space sleep ") + (*e == '-' ? "0.6" : "0.2") +
              " keyup space sleep 0.2";
    }
    keys += " sleep 0.4";
  }
  ASSERT_EQ(test_support::run_command(keys).exit_code, 0);
  const auto screen = [&run] {
    std::string rows;
    const pc::VideoSnapshot shown = run.machine().video().snapshot();
    for (int row = 0; row < 25; ++row) rows += row_text(shown, row) + "\n";
    return rows;
  };
  ASSERT_TRUE(run.wait_for_text("READ  PARIS")) << screen();
  ASSERT_TRUE(run.wait_for_text("P .--.")) << screen();
}

// The real binaries: X key events typed into their windows by xdotool.
class WindowBinaryTest : public WindowProgramTest {
 protected:
  void SetUp() override {
    WindowProgramTest::SetUp();
    if (IsSkipped()) return;
    if (std::system("command -v xdotool >/dev/null 2>&1") != 0) {
      GTEST_SKIP() << "xdotool is not installed (scripts/deps)";
    }
  }
  // Starts `binary --window` on the audio driver given, waits for its window (by its class, the
  // program's name), runs the xdotool steps, and gives the exit code and what was printed.
  test_support::CommandResult run_with_keys(const std::string& binary,
                                            const std::vector<std::string>& steps,
                                            const std::string& audio_driver = "dummy") {
    const std::string name = binary.substr(binary.rfind('/') + 1);
    // No history: a test run must not record into the tester's own.
    std::string script = "SDL_AUDIODRIVER=" + audio_driver + " timeout 60 " + binary +
                         " --window --no-history & pid=$!; " +
                         "w=$(xdotool search --sync --onlyvisible --classname '^" + name +
                         "$' | head -n 1); ";
    for (const std::string& step : steps) script += step + "; ";
    script += "wait $pid";
    return test_support::run_command(script);
  }
};

TEST_F(WindowBinaryTest, CopyDrillRunsARoundFromRealKeys) {
  // The title, 20 wpm and one character, skipped with F10; N leaves.
  EXPECT_EQ(run_with_keys(COPYDRILL_BINARY,
                          {"xdotool key --window $w x", "sleep 0.3", "xdotool type --window $w 20",
                           "xdotool key --window $w Return", "xdotool type --window $w 1",
                           "xdotool key --window $w Return", "sleep 0.5",
                           "xdotool key --window $w F10", "sleep 1", "xdotool key --window $w n"})
                .exit_code,
            0);
}

TEST_F(WindowBinaryTest, ClosingTheWindowEndsAsAHangupDoes) {
  EXPECT_EQ(
      run_with_keys(GROUPTRAINER_BINARY, {std::string(X_CLOSE_WINDOW_BINARY) + " $w"}).exit_code,
      128 + SIGHUP);
}

// The title bar says which program it is and what, and while it runs without sound, that too,
// in the words of the line printed before and after. It is UTF-8 where window managers read
// it as such (_NET_WM_NAME).
TEST_F(WindowBinaryTest, TheTitleBarSaysWhatRunsAndThatItIsSilent) {
  if (std::system("command -v xprop >/dev/null 2>&1") != 0) {
    GTEST_SKIP() << "xprop is not installed (scripts/deps)";
  }
  struct Case {
    const char* binary;
    const char* audio_driver;
    std::string title;  // the title bar, up to the reason
  };
  const Case cases[] = {
      {COPYDRILL_BINARY, "dummy", "copydrill \u2014 Morse copying drill\"\n"},
      {GROUPTRAINER_BINARY, "dummy", "grouptrainer \u2014 Morse group trainer\"\n"},
      {COPYDRILL_BINARY, "no-such-driver",
       "copydrill \u2014 Morse copying drill \u2014 no audio device (Audio target "
       "'no-such-driver'"},
      {GROUPTRAINER_BINARY, "no-such-driver",
       "grouptrainer \u2014 Morse group trainer \u2014 no audio device (Audio target "
       "'no-such-driver'"},
  };
  for (const Case& c : cases) {
    const test_support::CommandResult result =
        run_with_keys(c.binary, {"LC_ALL=C.UTF-8 xprop -id $w -notype _NET_WM_NAME", "kill $pid"},
                      c.audio_driver);
    EXPECT_EQ(result.exit_code, 128 + SIGTERM) << result.output;
    EXPECT_NE(result.output.find("_NET_WM_NAME = \"" + c.title), std::string::npos)
        << result.output;
    if (std::string(c.audio_driver) != "dummy") {
      EXPECT_NE(result.output.find(" not available); running silent\"\n"), std::string::npos)
          << result.output;
    }
  }
}

TEST_F(WindowBinaryTest, TheWindowCarriesThePackagesIcon) {
  const test_support::ScratchDirectory dir("window_icon");
  // The icon as drawn from the SVG at build time.
  const std::string expected = test_support::read_file(WINDOW_ICON_PAM);
  ASSERT_NE(expected.find("WIDTH 48\nHEIGHT 48\n"), std::string::npos);
  for (const auto& [binary, name] :
       {std::pair{COPYDRILL_BINARY, "copydrill"}, std::pair{GROUPTRAINER_BINARY, "grouptrainer"}}) {
    const std::string shown = (dir / (std::string(name) + ".pam")).string();
    EXPECT_EQ(run_with_keys(binary, {std::string(X_WINDOW_ICON_BINARY) + " $w " + shown,
                                     std::string(X_CLOSE_WINDOW_BINARY) + " $w"})
                  .exit_code,
              128 + SIGHUP);
    EXPECT_TRUE(test_support::read_file(shown) == expected) << name << "'s icon differs";
  }
}

// A window system the environment names but that does not answer is no window and one line,
// at once: only what the environment names is tried, so the run never goes on unseen on a
// console driver. The environment's words are shown as text.
TEST(WindowBinary, AWindowSystemThatDoesNotAnswerIsOneLineAndExitTwo) {
  struct Case {
    const char* environment;
    const char* line;
  };
  const Case cases[] = {
      {"-u WAYLAND_DISPLAY DISPLAY=:987", "cannot open a window on DISPLAY=:987: "},
      {"-u WAYLAND_DISPLAY DISPLAY=garbage", "cannot open a window on DISPLAY=garbage: "},
      {"-u DISPLAY WAYLAND_DISPLAY=bogus", "cannot open a window on WAYLAND_DISPLAY=bogus: "},
      {"DISPLAY=:987 WAYLAND_DISPLAY=bogus",
       "cannot open a window on DISPLAY=:987 or WAYLAND_DISPLAY=bogus: "},
      {"-u WAYLAND_DISPLAY DISPLAY=\"$(printf ':9\\033]0;x\\007')\"",
       "cannot open a window on DISPLAY=:9\xEF\xBF\xBD]0;x\xEF\xBF\xBD: "},
  };
  for (const char* binary : {COPYDRILL_BINARY, GROUPTRAINER_BINARY}) {
    for (const Case& c : cases) {
      const auto result = test_support::run_command(
          // (A sanitizer tree lists the leaks it was told to let pass: not the program's line.)
          std::string("env -u SDL_VIDEODRIVER ") + c.environment +
          " SDL_AUDIODRIVER=dummy LSAN_OPTIONS=\"$LSAN_OPTIONS:print_suppressions=0\" timeout 20 " +
          binary + " --window --no-history 2>&1");
      EXPECT_EQ(result.exit_code, 2) << c.environment << "\n" << result.output;
      EXPECT_NE(result.output.find(c.line), std::string::npos) << result.output;
      EXPECT_EQ(std::count(result.output.begin(), result.output.end(), '\n'), 1) << result.output;
      EXPECT_EQ(result.output.find('\x1b'), std::string::npos) << c.environment;
    }
  }
}

TEST(WindowBinary, NoWindowSystemIsOneLineAndExitTwo) {
  for (const char* binary : {COPYDRILL_BINARY, GROUPTRAINER_BINARY}) {
    // With both variables removed, SDL has neither an X nor a Wayland display to open.
    const auto result = test_support::run_command(
        std::string("env -u DISPLAY -u WAYLAND_DISPLAY ") + binary + " --window 2>&1");
    EXPECT_EQ(result.exit_code, 2) << binary;
    EXPECT_NE(result.output.find("--window needs a window system"), std::string::npos);
    EXPECT_EQ(std::count(result.output.begin(), result.output.end(), '\n'), 1) << result.output;
  }
}

// SDL and what it loads are the window's module, loaded by the runs that open a window or SDL's
// sound: the programs themselves need none of it, and a program without its module (copied
// away from the package's lib/morse-trainers/) says so in one line when asked for a window.
TEST(WindowBinary, SdlIsInAModuleOfItsOwnAndAMissingOneIsOneLineAndExitTwo) {
  const std::string away = testing::TempDir() + "window_module_" + std::to_string(::getpid());
  for (const char* binary : {COPYDRILL_BINARY, GROUPTRAINER_BINARY}) {
    const auto needed = test_support::run_command(std::string("ldd ") + binary + " 2>&1");
    EXPECT_EQ(needed.exit_code, 0) << needed.output;
    // (libsixel too: it is loaded by the first sixel frame.)
    for (const char* library : {"libSDL2", "libsixel"}) {
      EXPECT_EQ(needed.output.find(library), std::string::npos) << library << "\n" << needed.output;
    }

    const auto result = test_support::run_command(
        "rm -rf " + away + " && mkdir -p " + away + "/bin && cp " + binary + " " + away +
        "/bin/ && env -u WAYLAND_DISPLAY DISPLAY=:987 SDL_AUDIODRIVER=dummy "
        "LSAN_OPTIONS=\"$LSAN_OPTIONS:print_suppressions=0\" timeout 20 " +
        away + "/bin/" + std::filesystem::path(binary).filename().string() +
        " --window --no-history 2>&1");
    EXPECT_EQ(result.exit_code, 2) << result.output;
    EXPECT_NE(result.output.find("--window cannot load its module: " + away +
                                 "/lib/morse-trainers/morse-trainers-sdl.so: "),
              std::string::npos)
        << result.output;
    EXPECT_EQ(std::count(result.output.begin(), result.output.end(), '\n'), 1) << result.output;
  }
  std::filesystem::remove_all(away);
}

}  // namespace
