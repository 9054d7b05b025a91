#pragma once

#include <termios.h>

#include <string_view>

namespace pc::host {

// The process's signal handling while a terminal session runs. Signals are process-wide, so
// this is the one place that keeps state a signal handler can reach: the descriptor that wakes
// the session's input thread, the signals that arrived, and the bytes and terminal settings of
// the emergency restore. One session at a time.
//
// Every signal whose default action ends the process gives the terminal back first:
// - those that ask the run to end (SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGUSR1, SIGUSR2, SIGALRM,
//   SIGVTALRM, SIGPROF, SIGPIPE, SIGIO, SIGPWR, SIGSTKFLT and the real-time signals), and
//   SIGWINCH, SIGTSTP and SIGCONT, only note their arrival and wake the session's thread, which
//   acts on them; a second ending signal before the program has ended restores the terminal at
//   once and ends the process as that signal does;
// - the faults (SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGTRAP, SIGSYS, SIGXCPU) restore the
//   terminal (with async-signal-safe calls only) and then take the action they had before (the
//   default, or a sanitizer's report).
// SIGXFSZ is the run's to ignore: a file-size limit is a write's failure, told as a full disk is.
class ProcessSignals {
 public:
  // `wake_fd` is the write end of a pipe; `tty_fd` and `saved` what the restore puts back.
  ProcessSignals(int wake_fd, int tty_fd, const termios& saved);
  ~ProcessSignals();  // puts the previous handlers back
  ProcessSignals(const ProcessSignals&) = delete;
  ProcessSignals& operator=(const ProcessSignals&) = delete;

  // The bytes the emergency restore writes (at most kMaxRestoreBytes).
  static constexpr std::size_t kMaxRestoreBytes = 96;
  void set_restore_bytes(std::string_view bytes);

  // What arrived since the last call.
  struct Pending {
    int stop = 0;  // the first signal that asked the run to end; 0: none
    bool resized = false;
    bool suspend = false;
    bool continued = false;
  };
  static Pending take_pending();

  // Stops the process as SIGTSTP does when nobody catches it; returns once it is continued (at
  // once where the system discards the stop, in a process group no shell controls).
  static void stop_process();

  // Writes the restore bytes and puts the terminal settings back; async-signal-safe.
  static void emergency_restore();
};

}  // namespace pc::host
