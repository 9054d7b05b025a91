#pragma once

// A real terminal for tests: a private tmux server with one 80 x 25 window running a command,
// typed into with send-keys and read back with capture-pane.

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <functional>
#include <sstream>
#include <string>
#include <thread>

namespace tmux_test {

struct Result {
  int exit_code;
  std::string output;
};

// Runs a command line through the shell, with stderr folded into the output.
inline Result run(const std::string& command) {
  FILE* pipe = popen((command + " 2>&1").c_str(), "r");
  if (pipe == nullptr) return {-1, "popen failed"};
  std::string output;
  char buffer[4096];
  while (std::fgets(buffer, sizeof buffer, pipe) != nullptr) output += buffer;
  const int status = pclose(pipe);
  return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, output};
}

inline bool tmux_installed() {
  return run("command -v tmux").exit_code == 0;
}

class TmuxSession {
 public:
  TmuxSession(const std::string& name, const std::string& command)
      : socket_("-L " + name + "_" + std::to_string(::getpid()) + "_" +
                testing::UnitTest::GetInstance()->current_test_info()->name()) {
    tmux("-f /dev/null new-session -d -s t -x 80 -y 25");
    tmux("set-option -g remain-on-exit on");
    tmux("respawn-pane -k -t t '" + command + "'");
  }
  ~TmuxSession() { tmux("kill-server"); }
  TmuxSession(const TmuxSession&) = delete;
  TmuxSession& operator=(const TmuxSession&) = delete;

  Result tmux(const std::string& args) const { return run("tmux " + socket_ + " " + args); }
  void send(const std::string& keys) const { tmux("send-keys -t t " + keys); }
  std::string screen() const { return tmux("capture-pane -p -t t").output; }
  // Row n (from 0) of the visible screen.
  std::string row(int n) const {
    std::istringstream lines(screen());
    std::string line;
    for (int i = 0; i <= n && std::getline(lines, line); ++i) {
    }
    return line;
  }
  // Waits (a generous while: this checks what, not how fast) until `ready` holds.
  bool wait_for(const std::function<bool()>& ready) const {
    for (int i = 0; i < 300; ++i) {
      if (ready()) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return ready();
  }
  bool wait_for_text(const std::string& text) const {
    return wait_for([&] { return screen().find(text) != std::string::npos; });
  }

 private:
  std::string socket_;
};

}  // namespace tmux_test
