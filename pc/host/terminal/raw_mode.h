#pragma once

#include <termios.h>

namespace pc::host {

// The terminal on a descriptor in raw mode for as long as this lives, then put back as it was
// found. On a descriptor that is no terminal nothing changes.
class RawMode {
 public:
  explicit RawMode(int fd);
  ~RawMode();
  RawMode(const RawMode&) = delete;
  RawMode& operator=(const RawMode&) = delete;

  // For a suspension: the settings as found for a while, then raw mode again (as it was set at
  // the start, whatever was changed meanwhile).
  void give_back();
  void take_again();

  // The settings as found (all zero when they could not be read).
  const termios& saved() const { return saved_; }

 private:
  const int fd_;
  termios saved_{};
  bool active_ = false;
};

}  // namespace pc::host
