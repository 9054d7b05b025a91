/*
 * Runs Xvfb as a child process and learns through a pipe which display it picked. The constructor
 * blocks until the number is complete, the pipe ends or the wait times out; the destructor
 * terminates the child and reaps it.
 */
#include "tests/support/xvfb_server.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

namespace test_support {
namespace {

constexpr int kStartTimeoutMs = 10'000;

}  // namespace

bool XvfbServer::available() {
  return std::system("command -v Xvfb >/dev/null 2>&1") == 0;
}

XvfbServer::XvfbServer(int width, int height) {
  int fds[2];
  if (pipe2(fds, O_CLOEXEC) != 0) return;
  pid_ = fork();
  if (pid_ == 0) {
    dup2(fds[1], 3);  // -displayfd writes the display number here
    const int null = open("/dev/null", O_WRONLY);
    if (null >= 0) {
      dup2(null, 1);
      dup2(null, 2);
    }
    const std::string screen = std::to_string(width) + "x" + std::to_string(height) + "x24";
    execlp("Xvfb", "Xvfb", "-displayfd", "3", "-screen", "0", screen.c_str(), "-nolisten", "tcp",
           "-noreset", static_cast<char*>(nullptr));
    _exit(127);
  }
  // With the parent's write end closed, a child that dies early ends the read at once instead of
  // using up the timeout.
  close(fds[1]);
  std::string number;
  pollfd fd{fds[0], POLLIN, 0};
  // The timeout applies to each byte, not to the whole number.
  while (pid_ > 0 && poll(&fd, 1, kStartTimeoutMs) > 0) {
    char c = 0;
    if (read(fds[0], &c, 1) != 1 || c == '\n') break;
    number += c;
  }
  close(fds[0]);
  if (!number.empty()) display_ = ":" + number;
}

XvfbServer::~XvfbServer() {
  if (pid_ <= 0) return;
  kill(pid_, SIGTERM);
  int status = 0;
  waitpid(pid_, &status, 0);
}

}  // namespace test_support
