#pragma once

#include <utility>

namespace pc::host {

// A file descriptor that is closed when its owner goes.
class UniqueFd {
 public:
  UniqueFd() = default;
  explicit UniqueFd(int fd) : fd_(fd) {}
  UniqueFd(UniqueFd&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
  UniqueFd& operator=(UniqueFd&& other) noexcept;
  ~UniqueFd() { reset(); }

  int get() const { return fd_; }
  // Closes the descriptor held, if any.
  void reset();

 private:
  int fd_ = -1;
};

// The two ends of a new pipe, close-on-exec and non-blocking. Throws std::runtime_error when
// the system has none to give.
struct Pipe {
  UniqueFd read_end;
  UniqueFd write_end;

  static Pipe open();
};

}  // namespace pc::host
