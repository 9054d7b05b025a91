#include "pc/host/signals/process_signals.h"

#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <thread>

namespace pc::host {
namespace {

// Those whose default ends the process, but for the faults; the real-time ones come on top.
constexpr std::array kStopSignals = {SIGINT,  SIGTERM, SIGHUP,    SIGQUIT, SIGUSR1,
                                     SIGUSR2, SIGALRM, SIGVTALRM, SIGPROF, SIGPIPE,
                                     SIGIO,   SIGPWR,  SIGSTKFLT};
constexpr std::array kNoticedSignals = {SIGWINCH, SIGTSTP, SIGCONT};
constexpr std::array kFaultSignals = {SIGSEGV, SIGBUS,  SIGFPE, SIGILL,
                                      SIGABRT, SIGTRAP, SIGSYS, SIGXCPU};

template <typename Each>
void for_each_stop_signal(Each each) {
  for (const int s : kStopSignals) each(s);
  for (int s = SIGRTMIN; s <= SIGRTMAX; ++s) each(s);
}

// What a signal handler may touch. Written only while no handler is installed, or (the restore
// bytes) as a whole buffer that is switched in with one atomic store.
struct RestoreBuffer {
  char bytes[ProcessSignals::kMaxRestoreBytes];
  std::size_t size;
};

std::atomic<bool> g_installed{false};
std::atomic<int> g_wake_fd{-1};
std::atomic<unsigned> g_noticed{0};  // the noticed signals, as 1 << number, to act on
std::atomic<int> g_stop{0};          // the first ending signal, to act on
std::atomic<int> g_stopped_by{0};    // the first ending signal this session had
int g_tty_fd = -1;
termios g_saved{};
std::array<RestoreBuffer, 2> g_restore{};
std::atomic<RestoreBuffer*> g_current_restore{nullptr};
std::atomic<bool> g_restored{false};

std::array<struct sigaction, NSIG> g_previous{};

static_assert(std::atomic<int>::is_always_lock_free && std::atomic<unsigned>::is_always_lock_free &&
              std::atomic<bool>::is_always_lock_free);

// Handlers between taking the wake descriptor and writing to it: the session's end waits for
// them, or a handler late by a moment would write into whatever next got the closed number.
std::atomic<int> g_waking{0};

void wake_session() {
  g_waking.fetch_add(1);
  const int fd = g_wake_fd.load();
  if (fd >= 0) {
    const char byte = 's';
    [[maybe_unused]] const ssize_t written = write(fd, &byte, 1);
  }
  g_waking.fetch_sub(1);
}

void on_noticed(int signal_number) {
  const int saved_errno = errno;
  g_noticed.fetch_or(1u << signal_number);
  wake_session();
  errno = saved_errno;
}

void on_stop(int signal_number) {
  const int saved_errno = errno;
  int none = 0;
  if (!g_stopped_by.compare_exchange_strong(none, signal_number)) {
    // Asked twice: the program did not end. Give the terminal back and end as the signal says.
    ProcessSignals::emergency_restore();
    signal(signal_number, SIG_DFL);
    raise(signal_number);
  }
  none = 0;
  g_stop.compare_exchange_strong(none, signal_number);
  wake_session();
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
  g_noticed.store(0);
  g_stop.store(0);
  g_stopped_by.store(0);
  g_restored.store(false);
  g_current_restore.store(nullptr);
  g_wake_fd.store(wake_fd);
  for_each_stop_signal([](int s) { install(s, on_stop, SA_RESTART); });
  for (int s : kNoticedSignals) install(s, on_noticed, SA_RESTART);
  for (int s : kFaultSignals) install(s, on_fault, SA_NODEFER);
}

ProcessSignals::~ProcessSignals() {
  for_each_stop_signal(put_back);
  for (int s : kNoticedSignals) put_back(s);
  for (int s : kFaultSignals) put_back(s);
  g_wake_fd.store(-1);
  while (g_waking.load() != 0) std::this_thread::yield();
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

ProcessSignals::Pending ProcessSignals::take_pending() {
  const unsigned noticed = g_noticed.exchange(0);
  return {g_stop.exchange(0), (noticed & (1u << SIGWINCH)) != 0, (noticed & (1u << SIGTSTP)) != 0,
          (noticed & (1u << SIGCONT)) != 0};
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
