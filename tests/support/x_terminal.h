#pragma once

// Real terminal emulators for real binaries: a private X server (XvfbServer), a terminal
// window on it (xterm, rxvt-unicode, kitty) running a command, keys pressed as X key events
// (xdotool), and the screen taken back as pixels (xwd).

#include <sys/types.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "tests/support/xvfb_server.h"

namespace test_support {

// An image as 8-bit RGB, rows from the top.
struct RgbImage {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> rgb;

  std::uint32_t pixel(int x, int y) const;  // 0xRRGGBB
};

// The private X server, with its screen taken back as pixels.
class XServer {
 public:
  XServer() : server_(1024, 768) {}

  // The tools these tests need that are not installed, by name; empty when all are there.
  static std::string missing_tools();

  bool running() const { return !display().empty(); }
  const std::string& display() const { return server_.display(); }  // ":N"
  // The whole screen, as xwd takes it.
  RgbImage screenshot() const;

 private:
  XvfbServer server_;
};

// One terminal window on the server running `command` in the terminal's own directory (see
// file()), like TmuxTerminal: the command runs
// under a script that writes its process id, its exit status and the terminal's settings after
// it to files, and that asks the terminal for its modes (DECRQM) and its keyboard protocol's
// flags before the command starts and after it ends.
class XTerminal {
 public:
  // `emulator`: the terminal's program and options ("xterm -ti vt340"); the window is 80 x 25.
  // kitty draws through OpenGL: on Xvfb, Mesa's software renderer.
  XTerminal(const XServer& server, const std::string& name, const std::string& emulator,
            const std::string& command);
  ~XTerminal();
  XTerminal(const XTerminal&) = delete;
  XTerminal& operator=(const XTerminal&) = delete;

  // Presses keys by their X names ("F5 alt+x ctrl+backslash") on the window, through the X
  // server as a keyboard does.
  void press(const std::string& keys) const;
  // Runs xdotool's commands on the window once it has the focus ("keydown 105 keyup 105":
  // keys by their keycodes, as xdotool presses a keysym's modifiers too).
  void send(const std::string& commands) const;
  // Waits (a generous while: this checks what, not how fast) until `ready` holds.
  bool wait_for(const std::function<bool()>& ready) const;

  // The window's title now (_NET_WM_NAME, as UTF-8), and the one the terminal was started with.
  std::string title() const;
  const std::string& own_title() const { return title_; }

  // A file in the terminal's own directory, for the command to write.
  std::filesystem::path file(const std::string& name) const { return dir_ / name; }

  bool ended() const;  // the command ended and the modes after it are known
  int exit_status() const;
  int pid() const;
  std::string settings_after() const;  // as `stty -a` shows them
  // The private modes the terminal reported (mode: 0 not recognised, 1 set, 2 reset...).
  std::map<int, int> modes_before() const;
  std::map<int, int> modes_after() const;
  // The keyboard protocol's flags the terminal reported, -1 where it did not answer.
  int keyboard_flags_before() const;
  int keyboard_flags_after() const;

 private:
  // The window, found by its resource name (the title changes with what runs in it).
  const std::string& window() const;

  const XServer& server_;
  std::string title_;  // the window's resource name too
  std::filesystem::path dir_;
  pid_t pid_ = -1;
  mutable std::string window_;
};

}  // namespace test_support
