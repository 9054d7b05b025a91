#include "pc/host/terminal/terminal_session.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <sys/syscall.h>
#include <atomic>
#include <cctype>
#include <chrono>

#include <csignal>
#include <mutex>
#include <string>
#include <thread>

#include "pc/host/host_machine.h"
#include "pc/testing/test_terminal.h"
#include "pc/testing/thread_wake_ups.h"

namespace pc::host {
namespace {

int occurrences(std::string_view text, std::string_view part) {
  int n = 0;
  for (std::size_t at = text.find(part); at != std::string_view::npos;
       at = text.find(part, at + 1)) {
    ++n;
  }
  return n;
}

// Waits until `ready` holds, by a deadline on the clock that a loaded machine or a sanitizer
// build still meets: this checks what happens, not how fast.
template <typename Ready>
bool wait_until(Ready ready) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (!ready()) {
    if (std::chrono::steady_clock::now() > deadline) return ready();
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return true;
}

// A pseudo-terminal of 80 x 25 whose output is collected as it comes.
class Pty {
 public:
  Pty() {
    winsize size{};
    size.ws_row = 25;
    size.ws_col = 80;
    if (openpty(&master_, &slave_, nullptr, nullptr, &size) != 0) std::abort();
    reader_ = std::thread([this] {
      char buffer[4096];
      while (!stopping_.load()) {
        pollfd p{master_, POLLIN, 0};
        if (poll(&p, 1, 20) <= 0) continue;
        const ssize_t n = read(master_, buffer, sizeof buffer);
        if (n <= 0) continue;
        std::lock_guard lock(mutex_);
        output_.append(buffer, static_cast<std::size_t>(n));
      }
    });
  }
  ~Pty() {
    stopping_.store(true);
    reader_.join();
    close(master_);
    close(slave_);
  }
  int slave() const { return slave_; }
  void resize(int columns, int rows) const {
    winsize size{};
    size.ws_row = static_cast<unsigned short>(rows);
    size.ws_col = static_cast<unsigned short>(columns);
    ioctl(master_, TIOCSWINSZ, &size);
  }
  void type(std::string_view bytes) const {
    [[maybe_unused]] const ssize_t n = write(master_, bytes.data(), bytes.size());
  }
  std::string output() const {
    std::lock_guard lock(mutex_);
    return output_;
  }
  // Waits, generously, until the output holds `text` (`times` times).
  bool wait_for_output(std::string_view text, int times = 1) const {
    return wait_until([&] { return occurrences(output(), text) >= times; });
  }

 private:
  int master_ = -1;
  int slave_ = -1;
  mutable std::mutex mutex_;
  std::string output_;
  std::atomic<bool> stopping_{false};
  std::thread reader_;
};

TerminalSessionOptions options_for(const Pty& pty) {
  TerminalSessionOptions options;
  options.input_fd = pty.slave();
  options.output_fd = pty.slave();
  options.capabilities.true_colour = true;
  return options;
}

TEST(TerminalSession, KeysGoToTheBufferAndCtrlBreakInterrupts) {
  Pty pty;
  HostMachine machine({});
  std::atomic<int> breaks{0};
  const InstalledHandler routine = machine.set_break_handler([&] { ++breaks; });
  {
    TerminalSession session(machine, options_for(pty));
    session.start();
    pty.type("x\x1b[21~\x1c\x03");
    ASSERT_TRUE(machine.wait_key_until(machine.now() + seconds(10)));
    EXPECT_EQ(machine.read_key(), printable_key('x'));
    EXPECT_EQ(machine.read_key(), function_key(10));
    EXPECT_EQ(machine.read_key(), ctrl_letter_key('c'));
    EXPECT_EQ(breaks.load(), 1);
  }
}

// Counts the frames a front end shows.
struct FrameCount : FrameObserver {
  void frame_shown(const ShownFrame&) override { ++frames; }
  std::atomic<std::uint64_t> frames{0};
};

TEST(TerminalSession, DrawsTheScreenAndRestoresTheTerminal) {
  Pty pty;
  termios before{};
  tcgetattr(pty.slave(), &before);
  HostMachine machine({});
  FrameCount counted;
  {
    TerminalSession session(machine, options_for(pty));
    session.observe_frames(&counted);
    session.start();
    termios raw{};
    tcgetattr(pty.slave(), &raw);
    EXPECT_EQ(raw.c_lflag & (ICANON | ECHO | ISIG), 0u);

    const char* text = "READY\x1b\x07\r";  // an Esc, a bell and a carriage return on screen
    for (int i = 0; text[i] != 0; ++i) {
      machine.video().write_cell(3, i, static_cast<std::uint8_t>(text[i]), 0x1F);
    }
    ASSERT_TRUE(pty.wait_for_output("READY"));
    ASSERT_TRUE(pty.wait_for_output("\xE2\x99\xAA"));  // the last cell's glyph: all drawn
    // Nothing changes, so nothing more is drawn. The count goes up just after a frame's bytes
    // are out, so it is taken once the last frame has had time to be counted.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    const std::uint64_t frames = counted.frames.load();
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_EQ(counted.frames.load(), frames);
  }
  ASSERT_TRUE(pty.wait_for_output("\x1b[25;1H\r\n"));  // the restore, written last
  termios after{};
  tcgetattr(pty.slave(), &after);
  EXPECT_EQ(after.c_lflag, before.c_lflag);
  EXPECT_EQ(after.c_iflag, before.c_iflag);
  EXPECT_EQ(after.c_oflag, before.c_oflag);

  const std::string output = pty.output();
  // First the questions: what the Meta and Alt modes are (then setting them), whether the
  // keyboard protocol is spoken, who it is.
  const std::string questions =
      MetaKeyModes::start_sequence() + std::string(kitty_keyboard::kQuery) + "\x1b[c";
  ASSERT_EQ(output.find(questions), 0u);
  const std::size_t start = questions.size();
  EXPECT_EQ(testing_terminal::stray_control(output.substr(start, output.rfind("\r\n") - start)),
            "");
  testing_terminal::TestTerminal terminal(25, 80);
  terminal.write(output);
  EXPECT_EQ(terminal.glyph(2, 0), U'R');
  EXPECT_EQ(terminal.glyph(2, 5), U'←');
  EXPECT_EQ(terminal.glyph(2, 6), U'•');
  EXPECT_EQ(terminal.glyph(2, 7), U'♪');
  EXPECT_EQ(terminal.bells(), 0);
  EXPECT_TRUE(terminal.cursor_visible());
  EXPECT_EQ(terminal.cursor().row, 24);  // below the screen, which scrolled up by one
}

// The terminal's title says what runs and the notice, as text whatever the notice holds (the
// audio library's reason comes from outside: here a title of its own, a string terminator and
// a C1 erase of the screen). The title the terminal had is saved once at the start and put back
// at every way out: at the end, and in the emergency restore of a crash.
TEST(TerminalSession, TheTitleSaysWhatRunsAsTextAndIsPutBack) {
  const std::string notice =
      "no audio device (\x1b]0;owned\x07 \x1b\\ \x9c\xc2\x9b"
      "2J\n); running silent";
  const std::string shown =
      "copydrill \u2014 Morse copying drill \u2014 no audio device (\uFFFD]0;owned\uFFFD \uFFFD\\ "
      "\uFFFD\uFFFD"
      "2J ); running silent";
  const std::string set_title = "\x1b[22;0t\x1b]0;" + shown + "\x1b\\";
  for (const bool crash : {false, true}) {
    Pty pty;
    HostMachine machine({});
    {
      TerminalSessionOptions options = options_for(pty);
      options.title = "copydrill \u2014 Morse copying drill";
      options.notice = notice;
      TerminalSession session(machine, options);
      session.start();
      ASSERT_TRUE(pty.wait_for_output(set_title));
      if (crash) ProcessSignals::emergency_restore();
    }
    const int restores = crash ? 2 : 1;
    ASSERT_TRUE(pty.wait_for_output("\x1b[25;1H\r", restores));
    const std::string output = pty.output();
    EXPECT_EQ(occurrences(output, set_title), 1) << testing::PrintToString(output);
    EXPECT_EQ(occurrences(output, "\x1b[22;0t"), 1);
    EXPECT_EQ(occurrences(output, "\x1b[23;0t"), restores) << "crash " << crash;
    EXPECT_EQ(occurrences(output, "owned"), 1);  // in the title, as text

    testing_terminal::TestTerminal terminal(25, 80);
    terminal.write(output);
    EXPECT_EQ(terminal.title(), shown);
    for (int row = 0; row < 25; ++row) {
      for (int column = 0; column < 80; ++column) {
        EXPECT_EQ(terminal.glyph(row, column), U' ') << row << ", " << column;
      }
    }
  }
}

TEST(TerminalSession, TooSmallPausesTheMachineAndDropsTheKeysTypedMeanwhile) {
  Pty pty;
  pty.resize(79, 25);
  HostMachine machine({});
  {
    TerminalSession session(machine, options_for(pty));
    session.start();
    // Paused from the start; the keys typed meanwhile are never read, the emergency exit is.
    EXPECT_TRUE(machine.paused());
    ASSERT_TRUE(pty.wait_for_output("Please make it at least 80 x 25"));
    pty.type("ab\x1c");
    const Nanoseconds stopped_at = machine.real_now();
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(machine.real_now(), stopped_at);

    // The terminal grows (the system's SIGWINCH, as the pseudo-terminal's owner would get it).
    pty.resize(80, 25);
    raise(SIGWINCH);
    EXPECT_TRUE(wait_until([&] { return !machine.paused(); }));
    pty.type("c");
    ASSERT_TRUE(machine.wait_key_until(machine.now() + seconds(10)));
    EXPECT_EQ(machine.read_key(), printable_key('c'));  // a and b were dropped

    pty.resize(40, 10);
    raise(SIGWINCH);
    EXPECT_TRUE(wait_until([&] { return machine.paused(); }));
    pty.type("\x1d");  // the emergency exit still ends the run
    EXPECT_THROW(machine.read_key(), RunStopped);
    EXPECT_EQ(session.stop_cause(), TerminalSession::StopCause::emergency_exit);
  }
  EXPECT_FALSE(machine.paused());  // the session's pause ends with it
}

// The frames as they come, with the drawing thread's wake-ups between the first and the last
// counted.
class FrameCounter : public FrameObserver {
 public:
  static constexpr int kCounted = 40;
  void frame_shown(const ShownFrame& frame) override {
    const int n = frames_.fetch_add(1);
    const pid_t self = static_cast<pid_t>(syscall(SYS_gettid));
    if (n == 0) {
      first_shows_program_ = frame.snapshot.cell(0, 0).character == 'P';
      first_began_ = frame.began;
    }
    if (n == 5) switches_ = thread_wake_ups(self);
    if (n == 5 + kCounted) switches_ = thread_wake_ups(self) - switches_;
  }
  int frames() const { return frames_.load(); }
  long switches() const { return switches_.load(); }
  bool first_shows_program() const { return first_shows_program_.load(); }
  Nanoseconds first_began() const { return first_began_.load(); }

 private:
  std::atomic<int> frames_{0};
  std::atomic<long> switches_{0};
  std::atomic<bool> first_shows_program_{false};
  std::atomic<Nanoseconds> first_began_{0};
};

// The first frame is the program's first screen, not the empty one before it (unless the
// program took longer than the first frame waits); a screen that changes all the time is drawn
// at the frame rate with one wake-up of the renderer a frame, not one for each change too.
TEST(TerminalSession, FramesComeAtFrameTimesOnly) {
  Pty pty;
  HostMachine machine({});
  FrameCounter counter;
  TerminalSession session(machine, options_for(pty));
  session.observe_frames(&counter);
  session.start();
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  for (int i = 0; counter.frames() <= 5 + FrameCounter::kCounted; ++i) {
    machine.video().write_cell(0, 0, 'P', static_cast<std::uint8_t>(1 + i % 15));
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  session.stop();
  EXPECT_TRUE(counter.first_shows_program() ||
              counter.first_began() >= TerminalSession::kFirstFrameWait);
  // A frame's own wait for its slot, and a little room for a lock found taken.
  EXPECT_LE(counter.switches(), FrameCounter::kCounted * 5 / 4);
}

// Which thread drew each frame after the first (the renderer's), and the renderer's wake-ups
// from the second frame to the last counted.
class FrameDrawers : public FrameObserver {
 public:
  static constexpr int kCounted = 40;
  void frame_shown(const ShownFrame&) override {
    const int n = frames_.fetch_add(1);
    const pid_t self = static_cast<pid_t>(syscall(SYS_gettid));
    if (n == 0) {
      renderer_ = self;
      renderer_wake_ups_ = thread_wake_ups(self);
    } else if (n <= kCounted) {
      if (self != renderer_.load()) ++by_others_;
    }
    if (n == kCounted) renderer_wake_ups_ = thread_wake_ups(renderer_.load()) - renderer_wake_ups_;
  }
  int frames() const { return frames_.load(); }
  int by_others() const { return by_others_.load(); }
  long renderer_wake_ups() const { return renderer_wake_ups_.load(); }

 private:
  std::atomic<int> frames_{0};
  std::atomic<pid_t> renderer_{0};
  std::atomic<int> by_others_{0};
  std::atomic<long> renderer_wake_ups_{0};
};

// A program that changes the screen at every pass of a loop a hundred times a second (and
// sleeps between) has its frames drawn as it goes to sleep, not by the renderer woken for them;
// the renderer only looks now and then whether the flow has stopped waiting. Changes before a
// long wait are drawn at once all the same, by the renderer.
TEST(TerminalSession, AFlowThatWaitsBrieflyDrawsItsOwnFrames) {
  Pty pty;
  HostMachine machine({});
  FrameDrawers drawers;
  TerminalSession session(machine, options_for(pty));
  session.observe_frames(&drawers);
  session.start();
  for (int i = 0; drawers.frames() <= FrameDrawers::kCounted; ++i) {
    machine.video().write_cell(0, 0, 'P', static_cast<std::uint8_t>(1 + i % 15));
    machine.sleep_until(machine.now() + milliseconds(10));
  }
  // Most frames by the flow (a loaded machine may keep it from a wait past the renderer's look).
  EXPECT_GE(drawers.by_others(), FrameDrawers::kCounted * 9 / 10);
  EXPECT_LE(drawers.renderer_wake_ups(), FrameDrawers::kCounted / 4);

  // Before a wait longer than a frame the change is the renderer's: drawn while the flow waits.
  machine.video().write_cell(0, 0, 'Q', 7);
  const int before = drawers.frames();
  for (int i = 0; i < 50 && drawers.frames() == before; ++i) {
    machine.sleep_until(machine.now() + milliseconds(200));
  }
  session.stop();
  EXPECT_GT(drawers.frames(), before);
}

TEST(TerminalSession, EmergencyExitStopsTheRun) {
  Pty pty;
  HostMachine machine({});
  TerminalSession session(machine, options_for(pty));
  session.start();
  pty.type("\x1d");
  EXPECT_THROW(machine.read_key(), RunStopped);
  EXPECT_EQ(session.stop_cause(), TerminalSession::StopCause::emergency_exit);
}

TEST(TerminalSession, SixelWhenTheTerminalSaysSo) {
  // The terminal's answers with sixel (4) among the attributes: a short one, and xterm's as a
  // VT340, longer than any key.
  for (const char* answer : {"\x1b[?62;4;22c", "\x1b[?63;1;2;4;6;9;15;16;22;28c"}) {
    Pty pty;
    HostMachine machine({});
    machine.video().set_mode(4);
    machine.video().plot(10, 10, 3);
    TerminalSession session(machine, options_for(pty));
    session.start();
    ASSERT_TRUE(pty.wait_for_output("\x1b[c"));
    EXPECT_EQ(pty.output().find("\x1bP"), std::string::npos);
    pty.type(answer);
    EXPECT_TRUE(pty.wait_for_output("\x1bP")) << testing::PrintToString(answer);
  }
}

// Where the terminal answers the keyboard protocol's query, its flags are pushed and every
// key's press and release reaches the machine as make and break codes; the machine says so as
// soon as start() returns, and the flags are popped at every way out: at the end, and in the
// emergency restore of a crash. A terminal that answers only the attributes, or nothing, gets
// neither push nor pop, and start() does not wait for it beyond the grace an end gives.
struct ProtocolCase {
  const char* name;
  const char* answers;
  bool releases;
};

void PrintTo(const ProtocolCase& c, std::ostream* os) {
  *os << c.name;
}

class TerminalSessionKeyboardProtocol : public testing::TestWithParam<ProtocolCase> {};

TEST_P(TerminalSessionKeyboardProtocol, ReleasesComeWhereTheTerminalSpeaksIt) {
  const ProtocolCase& c = GetParam();
  for (const bool crash : {false, true}) {
    Pty pty;
    HostMachine machine({});
    {
      TerminalSession session(machine, options_for(pty));
      std::thread terminal([&] {
        if (pty.wait_for_output("\x1b[c")) pty.type(c.answers);
      });
      session.start();
      terminal.join();
      EXPECT_EQ(machine.reports_key_releases(), c.releases) << c.name;
      // Space, then the right Ctrl alone, as kitty reports them.
      pty.type("\x1b[32;;32u\x1b[32;1:3u\x1b[57448;5u\x1b[57448;5:3ux");
      ASSERT_TRUE(wait_until([&] { return machine.keys_waiting() == (c.releases ? 2u : 1u); }));
      std::vector<KeyChange> changes;
      while (const auto change = machine.poll_key_change()) changes.push_back(*change);
      if (c.releases) {
        ASSERT_EQ(changes.size(), 4u);
        const KeyChange expected[] = {{place::kSpace, true, changes[0].time},
                                      {place::kSpace, false, changes[1].time},
                                      {place::kRightCtrl, true, changes[2].time},
                                      {place::kRightCtrl, false, changes[3].time}};
        for (std::size_t i = 0; i < 4; ++i) EXPECT_EQ(changes[i], expected[i]) << i;
        EXPECT_EQ(machine.read_key(), printable_key(' '));
      } else {
        EXPECT_TRUE(changes.empty());
      }
      EXPECT_EQ(machine.read_key(), printable_key('x'));
      if (crash) ProcessSignals::emergency_restore();
    }
    EXPECT_FALSE(machine.reports_key_releases());
    const int restores = crash ? 2 : 1;
    ASSERT_TRUE(pty.wait_for_output("\x1b[25;1H\r", restores));
    const std::string output = pty.output();
    EXPECT_EQ(occurrences(output, kitty_keyboard::kPush), c.releases ? 1 : 0) << c.name;
    EXPECT_EQ(occurrences(output, kitty_keyboard::kPop), c.releases ? restores : 0)
        << c.name << " crash " << crash;
    if (c.releases) {
      EXPECT_LT(output.find(kitty_keyboard::kPush), output.find(kitty_keyboard::kPop));
    }
  }
}

const ProtocolCase kProtocolCases[] = {
    {"kitty", "\x1b[?0u\x1b[?62;c", true},
    {"xterm: attributes only", "\x1b[?62;4c", false},
    {"no answer at all", "", false},
};

INSTANTIATE_TEST_SUITE_P(Answers, TerminalSessionKeyboardProtocol,
                         testing::ValuesIn(kProtocolCases),
                         [](const testing::TestParamInfo<ProtocolCase>& param_info) {
                           std::string name = param_info.param.name;
                           for (char& ch : name) {
                             if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
                           }
                           return name;
                         });

// Meta and Alt are set to send Esc, and put back as the terminal said they were before: at the
// end, and in the emergency restore of a crash.
struct ModeCase {
  const char* name;
  const char* answers;  // the terminal's mode reports, if any
  bool meta_reset;      // 1036 is reset at the end
  bool alt_reset;       // 1039 is reset at the end
};

class TerminalSessionModes : public testing::TestWithParam<ModeCase> {};

TEST_P(TerminalSessionModes, ArePutBackAsTheyWere) {
  const ModeCase& c = GetParam();
  for (const bool crash : {false, true}) {
    Pty pty;
    HostMachine machine({});
    machine.video().set_mode(4);
    {
      TerminalSession session(machine, options_for(pty));
      session.start();
      const std::string set = MetaKeyModes::set_sequence();
      ASSERT_TRUE(pty.wait_for_output(set + std::string(kitty_keyboard::kQuery) + "\x1b[c"));
      // The attributes come last and turn sixel on: once it shows, all answers are read.
      pty.type(std::string(c.answers) + "\x1b[?62;4c");
      ASSERT_TRUE(pty.wait_for_output("\x1bP"));
      if (crash) ProcessSignals::emergency_restore();
    }
    // Once in the emergency restore (when it ran) and once at the end.
    const int restores = crash ? 2 : 1;
    // (After the emergency restore the line discipline writes the end's "\n" as "\r\n".)
    ASSERT_TRUE(pty.wait_for_output("\x1b[25;1H\r", restores));
    const std::string output = pty.output();
    const std::string set = MetaKeyModes::set_sequence();
    const std::string after = output.substr(output.find(set) + set.size());
    auto count = [&](std::string_view text) { return occurrences(after, text); };
    EXPECT_EQ(count("\x1b[?1036l"), c.meta_reset ? restores : 0) << c.name << " crash " << crash;
    EXPECT_EQ(count("\x1b[?1039l"), c.alt_reset ? restores : 0) << c.name << " crash " << crash;
    EXPECT_EQ(after.find("\x1b[?1036h"), std::string::npos);
  }
}

const ModeCase kModeCases[] = {
    {"xterm by default: both reset", "\x1b[?1036;2$y\x1b[?1039;2$y", true, true},
    {"xterm with Meta sending Esc", "\x1b[?1036;1$y\x1b[?1039;2$y", false, true},
    {"rxvt-unicode: neither known", "\x1b[?1036;0$y\x1b[?1039;0$y", false, false},
    {"no answer: reset as by default", "", true, true},
    {"permanently set or reset", "\x1b[?1036;3$y\x1b[?1039;4$y", false, false},
    {"only the first report counts", "\x1b[?1036;2$y\x1b[?1036;1$y\x1b[?1039;1$y", true, false},
};

INSTANTIATE_TEST_SUITE_P(Answers, TerminalSessionModes, testing::ValuesIn(kModeCases),
                         [](const testing::TestParamInfo<ModeCase>& param_info) {
                           std::string name = param_info.param.name;
                           for (char& ch : name) {
                             if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
                           }
                           return name;
                         });

}  // namespace
}  // namespace pc::host
