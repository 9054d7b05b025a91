#include "pc/host/terminal/terminal_session.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <mutex>
#include <string>
#include <thread>

#include "pc/host/host_machine.h"
#include "pc/testing/test_terminal.h"

namespace pc::host {
namespace {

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
  // Waits, generously, until the output holds `text`.
  bool wait_for_output(std::string_view text) const {
    for (int i = 0; i < 500; ++i) {
      if (output().find(text) != std::string::npos) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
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
    pty.type("x\x1b[21~\x1c\x03");
    ASSERT_TRUE(machine.wait_key_until(machine.now() + seconds(10)));
    EXPECT_EQ(machine.read_key(), printable_key('x'));
    EXPECT_EQ(machine.read_key(), function_key(10));
    EXPECT_EQ(machine.read_key(), ctrl_letter_key('c'));
    EXPECT_EQ(breaks.load(), 1);
  }
}

TEST(TerminalSession, DrawsTheScreenAndRestoresTheTerminal) {
  Pty pty;
  termios before{};
  tcgetattr(pty.slave(), &before);
  HostMachine machine({});
  {
    TerminalSession session(machine, options_for(pty));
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
    const std::uint64_t frames = session.frames_written();
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_EQ(session.frames_written(), frames);
  }
  ASSERT_TRUE(pty.wait_for_output("\x1b[25;1H\r\n"));  // the restore, written last
  termios after{};
  tcgetattr(pty.slave(), &after);
  EXPECT_EQ(after.c_lflag, before.c_lflag);
  EXPECT_EQ(after.c_iflag, before.c_iflag);
  EXPECT_EQ(after.c_oflag, before.c_oflag);

  const std::string output = pty.output();
  const std::size_t query = output.find("\x1b[c");
  ASSERT_EQ(query, 0u);
  EXPECT_EQ(testing_terminal::stray_control(output.substr(3, output.rfind("\r\n") - 3)), "");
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

TEST(TerminalSession, TooSmallPausesTheMachineAndDropsTheKeysTypedMeanwhile) {
  Pty pty;
  pty.resize(79, 25);
  HostMachine machine({});
  {
    TerminalSession session(machine, options_for(pty));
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
    for (int i = 0; i < 500 && machine.paused(); ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_FALSE(machine.paused());
    pty.type("c");
    ASSERT_TRUE(machine.wait_key_until(machine.now() + seconds(10)));
    EXPECT_EQ(machine.read_key(), printable_key('c'));  // a and b were dropped

    pty.resize(40, 10);
    raise(SIGWINCH);
    for (int i = 0; i < 500 && !machine.paused(); ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_TRUE(machine.paused());
    pty.type("\x1d");  // the emergency exit still ends the run
    EXPECT_THROW(machine.read_key(), RunStopped);
    EXPECT_EQ(session.stop_cause(), TerminalSession::StopCause::emergency_exit);
  }
  EXPECT_FALSE(machine.paused());  // the session's pause ends with it
}

TEST(TerminalSession, EmergencyExitStopsTheRun) {
  Pty pty;
  HostMachine machine({});
  TerminalSession session(machine, options_for(pty));
  pty.type("\x1d");
  EXPECT_THROW(machine.read_key(), RunStopped);
  EXPECT_EQ(session.stop_cause(), TerminalSession::StopCause::emergency_exit);
}

TEST(TerminalSession, SixelWhenTheTerminalSaysSo) {
  Pty pty;
  HostMachine machine({});
  machine.video().set_mode(4);
  machine.video().plot(10, 10, 3);
  TerminalSession session(machine, options_for(pty));
  ASSERT_TRUE(pty.wait_for_output("\x1b[c"));
  EXPECT_EQ(pty.output().find("\x1bP"), std::string::npos);
  pty.type("\x1b[?62;4;22c");  // the terminal's answer: sixel among its attributes
  EXPECT_TRUE(pty.wait_for_output("\x1bP"));
}

}  // namespace
}  // namespace pc::host
