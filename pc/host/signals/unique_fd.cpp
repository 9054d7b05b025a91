/*
 * Keeps a descriptor with a single owner by leaving -1 behind wherever it moves, and makes pipes
 * whose ends are held this way.
 */
#include "pc/host/signals/unique_fd.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <string>

namespace pc::host {

UniqueFd& UniqueFd::operator=(UniqueFd&& other) noexcept {
  if (this != &other) {
    reset();
    fd_ = std::exchange(other.fd_, -1);
  }
  return *this;
}

void UniqueFd::reset() {
  // fd_ is already -1 when close() runs, so a repeated reset closes nothing.
  if (fd_ >= 0) close(std::exchange(fd_, -1));
}

Pipe Pipe::open() {
  int ends[2] = {-1, -1};
  if (pipe2(ends, O_CLOEXEC | O_NONBLOCK) != 0) {
    throw std::runtime_error(std::string("pipe: ") + std::strerror(errno));
  }
  return Pipe{UniqueFd(ends[0]), UniqueFd(ends[1])};
}

}  // namespace pc::host
