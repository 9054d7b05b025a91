#pragma once

#include <sys/types.h>

#include <chrono>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace bench {

// A process on a pseudo-terminal of 80 x 25 with extra environment, its output drained and
// kept: a program as a user runs it.
class PtyProcess {
 public:
  using Environment = std::vector<std::pair<std::string, std::string>>;

  // `answers_attributes`: the terminal answers the device-attributes query (ESC [ c) as a VT220
  // does; without it the query goes unanswered, as on some terminals. `speaks_keyboard_protocol`:
  // before that answer it gives kitty's to the keyboard protocol's query (no flags set).
  PtyProcess(const std::vector<std::string>& command, const Environment& environment,
             bool answers_attributes = true, bool speaks_keyboard_protocol = false);
  ~PtyProcess();
  PtyProcess(const PtyProcess&) = delete;
  PtyProcess& operator=(const PtyProcess&) = delete;

  pid_t pid() const { return pid_; }
  void type(const std::string& bytes) const;
  // Seconds from the start until `marker` first stood in the output (waiting up to `limit` s);
  // negative when it never came.
  double seconds_until(const std::string& marker, double limit = 10.0);
  // Seconds from now until the process has ended (waiting up to `limit` s); negative when it
  // is still running.
  double seconds_until_exit(double limit);
  std::string output() const;

 private:
  pid_t pid_ = -1;
  int master_ = -1;
  bool reaped_ = false;
  std::chrono::steady_clock::time_point started_;
  std::thread reader_;
  mutable std::mutex mutex_;
  std::string output_;
};

// What the kernel has counted for a process, all its threads together.
struct ProcessCounters {
  double cpu_seconds = 0.0;        // user + system
  long long context_switches = 0;  // voluntary ones: the times a thread went to sleep
  int threads = 0;
};
ProcessCounters process_counters(pid_t pid);

// Peak resident memory, kB.
long peak_resident_kb(pid_t pid);

}  // namespace bench
