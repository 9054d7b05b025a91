#pragma once

#include <fcntl.h>
#include <unistd.h>

namespace pc::host {

// Audio and window-system libraries print their probing errors and their complaints about a
// configuration straight to stderr; this keeps them off the terminal while it lives (the reason
// still reaches the user through the library's own error). It mutes the whole process, so it is
// kept to the library's own call, never across a wait: another thread's message (a sanitizer's
// report, say) would be lost with it.
class StderrMuted {
 public:
  StderrMuted() : saved_(fcntl(STDERR_FILENO, F_DUPFD_CLOEXEC, 0)) {
    const int null = open("/dev/null", O_WRONLY | O_CLOEXEC);
    if (saved_ >= 0 && null >= 0) dup2(null, STDERR_FILENO);
    if (null >= 0) close(null);
  }
  ~StderrMuted() {
    if (saved_ < 0) return;
    dup2(saved_, STDERR_FILENO);
    close(saved_);
  }
  StderrMuted(const StderrMuted&) = delete;
  StderrMuted& operator=(const StderrMuted&) = delete;

 private:
  int saved_;
};

// Runs `call` with stderr muted, for that call only.
template <typename Call>
auto with_stderr_muted(Call call) {
  const StderrMuted muted;
  return call();
}

}  // namespace pc::host
