/*
 * Switches a terminal to raw input and output on construction and writes the saved settings back
 * on destruction; give_back and take_again do the same in between.
 */
#include "pc/host/terminal/raw_mode.h"

namespace pc::host {
namespace {

termios raw_settings(termios t) {
  t.c_iflag &= ~static_cast<tcflag_t>(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL |
                                      IXON | IXOFF);
  t.c_oflag &= ~static_cast<tcflag_t>(OPOST);
  // No ISIG: Ctrl-C, Ctrl-\ and Ctrl-Z arrive as bytes, as they do on the PC.
  t.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
  t.c_cflag |= CS8;
  t.c_cc[VMIN] = 1;
  t.c_cc[VTIME] = 0;
  return t;
}

}  // namespace

RawMode::RawMode(int fd) : fd_(fd) {
  if (tcgetattr(fd_, &saved_) == 0) {
    const termios raw = raw_settings(saved_);
    // Stays false unless both the reading and the change succeed, so a zeroed saved_ is never
    // written to the descriptor.
    active_ = tcsetattr(fd_, TCSANOW, &raw) == 0;
  }
}

RawMode::~RawMode() {
  if (active_) tcsetattr(fd_, TCSANOW, &saved_);
}

void RawMode::give_back() {
  if (active_) tcsetattr(fd_, TCSANOW, &saved_);
}

void RawMode::take_again() {
  if (!active_) return;
  const termios raw = raw_settings(saved_);
  tcsetattr(fd_, TCSANOW, &raw);
}

}  // namespace pc::host
