#pragma once

// A private X server for tests that open windows: Debian's Xvfb on a display number it picks
// itself (-displayfd), so that tests running side by side never share one.

#include <sys/types.h>

#include <string>

namespace test_support {

class XvfbServer {
 public:
  static bool available();  // Xvfb is installed

  // Starts the server with one screen of the given size; display() is empty if it failed.
  explicit XvfbServer(int width = 1280, int height = 1024);
  ~XvfbServer();
  XvfbServer(const XvfbServer&) = delete;
  XvfbServer& operator=(const XvfbServer&) = delete;

  const std::string& display() const { return display_; }  // ":N"

 private:
  pid_t pid_ = -1;
  std::string display_;
};

}  // namespace test_support
