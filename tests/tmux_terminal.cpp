/*
 * Runs a command in a private tmux server and reports how it ended. The constructor writes a
 * script into a temporary directory and starts it in the pane; the script leaves the command's pid
 * and, later, its exit status there as files, which ended(), exit_status() and pid() read. Typing
 * and screen reads are each one tmux command, so the waits work by polling, 50 ms apart.
 */
#include "tests/tmux_terminal.h"

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <thread>

#include "tests/support/process.h"

namespace proof {

bool TmuxTerminal::available() {
  return std::system("command -v tmux >/dev/null 2>&1") == 0;
}

TmuxTerminal::TmuxTerminal(const std::string& name, int columns, int rows,
                           const std::string& command)
    : name_(name + "_" + std::to_string(::getpid())),
      dir_(std::filesystem::temp_directory_path() / name_) {
  std::filesystem::create_directories(dir_);
  const std::string d = dir_.string();
  // The inner shell records its own pid and then execs the command, so a signal sent to that pid
  // reaches the command itself. The status is written under another name and moved into place, so
  // ended() never sees it half written.
  std::ofstream(dir_ / "run.sh") << "sh -c 'echo $$ > " << d << "/pid; exec " << command
                                 << "'\necho $? > " << d << "/status.tmp; mv " << d
                                 << "/status.tmp " << d << "/status\nsleep 60\n";
  tmux("-f /dev/null new-session -d -s t -x " + std::to_string(columns) + " -y " +
       std::to_string(rows));
  // Set while the pane still runs a plain shell, so that it already holds when respawn-pane starts
  // the command.
  tmux("set-option -g remain-on-exit on");
  tmux("respawn-pane -k -t t 'sh " + (dir_ / "run.sh").string() + "'");
}

TmuxTerminal::~TmuxTerminal() {
  tmux("kill-server");
  std::filesystem::remove_all(dir_);
}

std::string TmuxTerminal::tmux(const std::string& args) const {
  return test_support::run_command("tmux -L " + name_ + " " + args).output;
}

void TmuxTerminal::type(std::string_view bytes) const {
  std::string hex;
  char byte[4];
  // Without the unsigned cast a byte such as 0xE9 could sign-extend and no longer fit two digits.
  for (const char c : bytes) {
    std::snprintf(byte, sizeof byte, " %02x", static_cast<unsigned char>(c));
    hex += byte;
  }
  tmux("send-keys -t t -H" + hex);
}

std::string TmuxTerminal::screen() const {
  return tmux("capture-pane -p -t t");
}

std::string TmuxTerminal::history() const {
  return tmux("capture-pane -p -t t -S -");
}

std::string TmuxTerminal::row(int n) const {
  std::istringstream lines(screen());
  std::string line;
  for (int i = 0; i <= n; ++i) {
    if (!std::getline(lines, line)) return "";
  }
  return line;
}

bool TmuxTerminal::wait_for(const std::function<bool()>& ready) const {
  for (int i = 0; i < 400; ++i) {
    if (ready()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return ready();
}

bool TmuxTerminal::wait_for_text(const std::string& text) const {
  return wait_for([&] { return screen().find(text) != std::string::npos; });
}

bool TmuxTerminal::wait_for_row(int n, const std::string& text) const {
  return wait_for([&] { return row(n) == text; });
}

bool TmuxTerminal::ended() const {
  return std::filesystem::exists(dir_ / "status");
}

int TmuxTerminal::exit_status() const {
  const std::string status = test_support::read_file(dir_ / "status");
  return status.empty() ? -1 : std::stoi(status);
}

int TmuxTerminal::pid() const {
  const std::string pid = test_support::read_file(dir_ / "pid");
  return pid.empty() ? 0 : std::stoi(pid);
}

}  // namespace proof
