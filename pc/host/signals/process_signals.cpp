#include "pc/host/signals/process_signals.h"

#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <stdexcept>

namespace pc::host {
namespace {

constexpr std::array kStopSignals = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};
constexpr std::array kNoticedSignals = {SIGWINCH, SIGTSTP, SIGCONT};
constexpr std::array kFaultSignals = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};

// What a signal handler may touch. Written only while no handler is installed, or (the restore
// bytes) as a whole buffer that is switched in with one atomic store.
struct RestoreBuffer {
  char bytes[ProcessSignals::kMaxRestoreBytes];
  std::size_t size;
};

std::atomic<bool> g_installed{false};
std::atomic<int> g_wake_fd{-1};
std::atomic<unsigned> g_pending{0};  // for the input thread to act on
std::atomic<unsigned> g_seen{0};     // every stop signal this session had
int g_tty_fd = -1;
termios g_saved{};
std::array<RestoreBuffer, 2> g_restore{};
std::atomic<RestoreBuffer*> g_current_restore{nullptr};
std::atomic<bool> g_restored{false};

std::array<struct sigaction, 32> g_previous{};

static_assert(std::atomic<int>::is_always_lock_free && std::atomic<unsigned>::is_always_lock_free &&
              std::atomic<bool>::is_always_lock_free);

void on_stop_or_resize(int signal_number) {
  const int saved_errno = errno;
  const unsigned bit = 1u << signal_number;
  g_pending.fetch_or(bit);
  const bool stop_signal =
      std::find(kStopSignals.begin(), kStopSignals.end(), signal_number) != kStopSignals.end();
  if (stop_signal && (g_seen.fetch_or(bit) & bit) != 0) {
    // Asked twice: the program did not end. Give the terminal back and end as the signal says.
    ProcessSignals::emergency_restore();
    signal(signal_number, SIG_DFL);
    raise(signal_number);
  }
  const int fd = g_wake_fd.load();
  if (fd >= 0) {
    const char byte = 's';
    [[maybe_unused]] const ssize_t written = write(fd, &byte, 1);
  }
  errno = saved_errno;
}

void on_fault(int signal_number) {
  // Give the terminal back, then let the fault take its course as it would have without us
  // (a sanitizer's report, or the default action).
  ProcessSignals::emergency_restore();
  sigaction(signal_number, &g_previous[static_cast<std::size_t>(signal_number)], nullptr);
  raise(signal_number);
}

void install(int signal_number, void (*handler)(int), int flags) {
  struct sigaction action {};
  action.sa_handler = handler;
  sigemptyset(&action.sa_mask);
  action.sa_flags = flags;
  sigaction(signal_number, &action, &g_previous[static_cast<std::size_t>(signal_number)]);
}

void put_back(int signal_number) {
  sigaction(signal_number, &g_previous[static_cast<std::size_t>(signal_number)], nullptr);
}

}  // namespace

ProcessSignals::ProcessSignals(int wake_fd, int tty_fd, const termios& saved) {
  if (g_installed.exchange(true)) throw std::logic_error("one terminal session at a time");
  g_tty_fd = tty_fd;
  g_saved = saved;
  g_pending.store(0);
  g_seen.store(0);
  g_restored.store(false);
  g_current_restore.store(nullptr);
  g_wake_fd.store(wake_fd);
  for (int s : kStopSignals) install(s, on_stop_or_resize, SA_RESTART);
  for (int s : kNoticedSignals) install(s, on_stop_or_resize, SA_RESTART);
  for (int s : kFaultSignals) install(s, on_fault, SA_NODEFER);
}

ProcessSignals::~ProcessSignals() {
  for (int s : kStopSignals) put_back(s);
  for (int s : kNoticedSignals) put_back(s);
  for (int s : kFaultSignals) put_back(s);
  g_wake_fd.store(-1);
  g_current_restore.store(nullptr);
  g_installed.store(false);
}

void ProcessSignals::set_restore_bytes(std::string_view bytes) {
  // Fill the buffer not in use, then switch to it.
  RestoreBuffer* current = g_current_restore.load();
  RestoreBuffer* next = current == &g_restore[0] ? &g_restore[1] : &g_restore[0];
  next->size = std::min(bytes.size(), kMaxRestoreBytes);
  std::memcpy(next->bytes, bytes.data(), next->size);
  g_current_restore.store(next);
}

void ProcessSignals::stop_process() {
  struct sigaction ours {};
  struct sigaction stop {};
  stop.sa_handler = SIG_DFL;
  sigemptyset(&stop.sa_mask);
  sigaction(SIGTSTP, &stop, &ours);
  raise(SIGTSTP);  // returns once the process is continued
  sigaction(SIGTSTP, &ours, nullptr);
}

unsigned ProcessSignals::take_pending() {
  return g_pending.exchange(0);
}

void ProcessSignals::emergency_restore() {
  if (g_restored.exchange(true)) return;
  if (const RestoreBuffer* restore = g_current_restore.load(); restore != nullptr) {
    std::size_t done = 0;
    while (done < restore->size) {
      const ssize_t n = write(g_tty_fd, restore->bytes + done, restore->size - done);
      if (n <= 0) break;
      done += static_cast<std::size_t>(n);
    }
  }
  if (g_tty_fd >= 0) tcsetattr(g_tty_fd, TCSANOW, &g_saved);
}

}  // namespace pc::host
