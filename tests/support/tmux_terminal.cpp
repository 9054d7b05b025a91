#include "tests/support/tmux_terminal.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cctype>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <thread>

#include "tests/support/process.h"

namespace test_support {

namespace {

// A fresh directory for the files, named after the caller, the process and the test, less what a
// path cannot hold, and made unique by mkdtemp: a test may open one terminal after another, and a
// second server under the first one's name would meet the first one still shutting down.
std::filesystem::path unique_directory(const std::string& name) {
  std::string unique = name + "_" + std::to_string(::getpid()) + "_" +
                       testing::UnitTest::GetInstance()->current_test_info()->name();
  for (char& c : unique) {
    if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
  }
  std::string path = (std::filesystem::temp_directory_path() / (unique + "_XXXXXX")).string();
  if (::mkdtemp(path.data()) == nullptr) {
    ADD_FAILURE() << "mkdtemp " << path;
    std::filesystem::create_directories(path);
  }
  return path;
}

}  // namespace

bool TmuxTerminal::available() {
  return std::system("command -v tmux >/dev/null 2>&1") == 0;
}

TmuxTerminal::TmuxTerminal(const std::string& name, int columns, int rows,
                           const std::string& command)
    : dir_(unique_directory(name)), name_(dir_.filename().string()) {
  const std::string d = dir_.string();
  // The exit status and the terminal's settings go to files: tmux may see the terminal close
  // well before it reaps the process. The window then stays, showing what the program left.
  // The learner's history of a terminal run goes into this terminal's own directory, never into
  // the home of whoever runs the tests.
  std::ofstream(dir_ / "run.sh") << "export XDG_DATA_HOME=" << d << "/data\n"
                                 << "sh -c 'echo $$ > " << d << "/pid; exec " << command
                                 << "'\necho $? > " << d << "/status.tmp; mv " << d
                                 << "/status.tmp " << d << "/status\nstty -a > " << d
                                 << "/stty.tmp 2>&1; mv " << d << "/stty.tmp " << d
                                 << "/stty\nexec sleep 600\n";
  // The server starts with the window already running the script, and keeps the window once it
  // ends: no shell of its own comes first, and nothing is left to a second command that might
  // find the server gone.
  std::ofstream(dir_ / "tmux.conf") << "set-option -g remain-on-exit on\n";
  tmux("-f " + (dir_ / "tmux.conf").string() + " new-session -d -s t -x " +
       std::to_string(columns) + " -y " + std::to_string(rows) + " 'sh " +
       (dir_ / "run.sh").string() + "'");
  socket_ = tmux("display-message -p '#{socket_path}'");
  while (!socket_.empty() && std::isspace(static_cast<unsigned char>(socket_.back()))) {
    socket_.pop_back();
  }
}

TmuxTerminal::~TmuxTerminal() {
  tmux("kill-server");
  // The server leaves its socket behind, and every terminal has a socket of its own.
  std::error_code ignored;
  if (socket_.find(name_) != std::string::npos) std::filesystem::remove(socket_, ignored);
  std::filesystem::remove_all(dir_);
}

std::string TmuxTerminal::tmux(const std::string& args) const {
  return test_support::run_command("tmux -L " + name_ + " " + args).output;
}

void TmuxTerminal::type(std::string_view bytes) const {
  std::string hex;
  char byte[4];
  for (const char c : bytes) {
    std::snprintf(byte, sizeof byte, " %02x", static_cast<unsigned char>(c));
    hex += byte;
  }
  tmux("send-keys -t t -H" + hex);
}

void TmuxTerminal::send_keys(const std::string& names) const {
  tmux("send-keys -t t " + names);
}

std::string TmuxTerminal::title() const {
  std::string title = tmux("display -p -t t '#{pane_title}'");
  if (!title.empty() && title.back() == '\n') title.pop_back();
  return title;
}

std::string TmuxTerminal::title_before() const {
  std::string host = tmux("display -p -t t '#{host}'");
  if (!host.empty() && host.back() == '\n') host.pop_back();
  return host;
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
  // A deadline on the clock, not a count of tries: on a loaded machine each look at the screen
  // is itself slow, and a sanitizer build starts slowly.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(90);
  while (std::chrono::steady_clock::now() < deadline) {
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

std::string TmuxTerminal::settings_after() const {
  return test_support::read_file(dir_ / "stty");
}

}  // namespace test_support
