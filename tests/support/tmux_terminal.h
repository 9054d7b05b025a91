#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

namespace test_support {

// A real terminal for a real binary: one private tmux server (named after `name`, the process and
// the test) with one window of the given size running `command`. Keys go in as the raw bytes a
// terminal sends; the screen comes back through tmux's own emulator. The command runs under a small
// script that writes its exit status to a file, since tmux may see the terminal close well before
// it reaps the process; the window then stays a while, so the screen the program left can still be
// read.
class TmuxTerminal {
 public:
  TmuxTerminal(const std::string& name, int columns, int rows, const std::string& command);
  ~TmuxTerminal();
  TmuxTerminal(const TmuxTerminal&) = delete;
  TmuxTerminal& operator=(const TmuxTerminal&) = delete;

  static bool available();

  // Writes `bytes` to the terminal's input in one piece, as a terminal sends one key.
  void type(std::string_view bytes) const;
  // Keys by tmux's names ("a Enter F5 M-x C-c"), as tmux's own terminal would send them.
  void send_keys(const std::string& names) const;
  // The visible screen, one line a row (trailing blanks trimmed, as capture-pane gives it).
  std::string screen() const;
  // Everything the terminal has shown, the rows that scrolled off the top first.
  std::string history() const;
  std::string row(int n) const;
  // Waits (a generous while: this checks what, not how fast) until `ready` holds.
  bool wait_for(const std::function<bool()>& ready) const;
  bool wait_for_text(const std::string& text) const;
  bool wait_for_row(int n, const std::string& text) const;

  bool ended() const;
  int exit_status() const;
  // The process id of the command, once it has started (0 before).
  int pid() const;
  // The terminal's settings after the command ended, as `stty -a` shows them (empty before).
  std::string settings_after() const;

  // The terminal's title now (tmux's pane title), and the one it had before the command (tmux
  // names a pane after the host).
  std::string title() const;
  std::string title_before() const;

  // The XDG_DATA_HOME of the command: where a terminal run keeps its history by default.
  std::filesystem::path data_home() const { return dir_ / "data"; }

  // Any other tmux command on this terminal's server (the window is "t"); what it printed.
  std::string tmux(const std::string& args) const;

 private:
  std::filesystem::path dir_;
  std::string name_;
  std::string socket_;  // the server's, removed at the end
};

// Keys as terminals send them.
namespace keys {
inline constexpr std::string_view enter = "\r";
inline constexpr std::string_view backspace = "\x7f";  // xterm and the Linux console
inline std::string alt(char c) {
  return std::string("\x1b") + c;
}
// F1 to F10: the xterm forms, and where the VT220 (rxvt) or the Linux console send another.
inline constexpr std::string_view f_xterm[] = {"\x1bOP",   "\x1bOQ",   "\x1bOR",   "\x1bOS",
                                               "\x1b[15~", "\x1b[17~", "\x1b[18~", "\x1b[19~",
                                               "\x1b[20~", "\x1b[21~"};
inline constexpr std::string_view f_vt220[] = {"\x1b[11~", "\x1b[12~", "\x1b[13~", "\x1b[14~"};
inline constexpr std::string_view f_linux[] = {"\x1b[[A", "\x1b[[B", "\x1b[[C", "\x1b[[D",
                                               "\x1b[[E"};
}  // namespace keys

}  // namespace test_support
