/*
 * Runs a program on a pseudo-terminal of 80 by 25 and reads process costs from /proc. The
 * constructor forks the child and starts a reader thread, which gathers the output under the mutex
 * and can answer a device attributes request as a terminal would. The waiting calls poll:
 * seconds_until searches that output, while seconds_until_exit reaps the child and notes it, so
 * that the destructor does not signal a pid it no longer owns. The counters are free functions
 * that take a pid, so they serve for other processes too.
 */
#include "bench/support/pty_process.h"

#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace bench {

using Clock = std::chrono::steady_clock;

PtyProcess::PtyProcess(const std::vector<std::string>& command, const Environment& environment,
                       bool answers_attributes, bool speaks_keyboard_protocol) {
  winsize size{};
  size.ws_row = 25;
  size.ws_col = 80;
  started_ = Clock::now();
  pid_ = forkpty(&master_, nullptr, nullptr, &size);
  if (pid_ == 0) {
    setenv("TERM", "xterm-256color", 1);
    for (const auto& [name, value] : environment) setenv(name.c_str(), value.c_str(), 1);
    std::vector<char*> argv;
    for (const std::string& word : command) argv.push_back(const_cast<char*>(word.c_str()));
    argv.push_back(nullptr);
    execvp(argv[0], argv.data());
    // Reached only when execvp fails. _exit leaves without running the exit handlers or flushing
    // the stdio buffers copied from the parent.
    _exit(127);
  }
  reader_ = std::thread([this, answers_attributes, speaks_keyboard_protocol] {
    char buffer[65536];
    std::size_t asked = 0;
    for (;;) {
      const ssize_t n = ::read(master_, buffer, sizeof buffer);
      if (n <= 0) break;
      std::lock_guard lock(mutex_);
      output_.append(buffer, static_cast<std::size_t>(n));
      if (!answers_attributes) continue;
      // The search resumes just past the last request answered, over the gathered output and not
      // the buffer, so a request split between two reads is still found and none is answered
      // twice.
      for (std::size_t at; (at = output_.find("\x1b[c", asked)) != std::string::npos;) {
        asked = at + 3;
        type(speaks_keyboard_protocol ? "\x1b[?0u\x1b[?62;22c" : "\x1b[?62;22c");
      }
    }
  });
}

PtyProcess::~PtyProcess() {
  if (pid_ > 0 && !reaped_) {
    ::kill(pid_, SIGTERM);
    if (seconds_until_exit(2.0) < 0) {  // some keyers ignore SIGTERM
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
    }
  }
  ::close(master_);
  reader_.join();
}

void PtyProcess::type(const std::string& bytes) const {
  if (::write(master_, bytes.data(), bytes.size()) < 0) std::perror("write");
}

// The time returned counts from the start of the process, not from this call, and limit counts
// from the call. Output gathered earlier is searched too, so a marker already shown is found at
// once.
double PtyProcess::seconds_until(const std::string& marker, double limit) {
  const auto give_up = Clock::now() + std::chrono::duration<double>(limit);
  while (Clock::now() < give_up) {
    {
      std::lock_guard lock(mutex_);
      if (output_.find(marker) != std::string::npos) {
        return std::chrono::duration<double>(Clock::now() - started_).count();
      }
    }
    std::this_thread::sleep_for(std::chrono::microseconds(200));
  }
  return -1.0;
}

double PtyProcess::seconds_until_exit(double limit) {
  const auto start = Clock::now();
  const auto give_up = start + std::chrono::duration<double>(limit);
  while (Clock::now() < give_up) {
    if (::waitpid(pid_, nullptr, WNOHANG) == pid_) {
      reaped_ = true;
      return std::chrono::duration<double>(Clock::now() - start).count();
    }
    std::this_thread::sleep_for(std::chrono::microseconds(100));
  }
  return -1.0;
}

std::string PtyProcess::output() const {
  std::lock_guard lock(mutex_);
  return output_;
}

ProcessCounters process_counters(pid_t pid) {
  ProcessCounters counters;
  {
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string stat;
    std::getline(in, stat);
    if (stat.empty()) return counters;
    // The program's name stands in brackets and may itself hold spaces or brackets, so fields are
    // counted from the last ')'. Skipping two characters lands on field 3; fields 14 and 15 are
    // user and system time in clock ticks.
    std::istringstream fields(stat.substr(stat.rfind(')') + 2));
    std::string field;
    double user = 0;
    double system = 0;
    for (int i = 3; fields >> field; ++i) {
      if (i == 14) user = std::stod(field);
      if (i == 15) {
        system = std::stod(field);
        break;
      }
    }
    counters.cpu_seconds = (user + system) / static_cast<double>(sysconf(_SC_CLK_TCK));
  }
  std::error_code error;
  for (const auto& task :
       std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/task", error)) {
    std::ifstream in(task.path() / "status");
    for (std::string line; std::getline(in, line);) {
      if (line.rfind("voluntary_ctxt_switches:", 0) == 0) {
        // A voluntary switch is a thread giving up the CPU to wait, so the sum over threads stands
        // for wake-ups.
        counters.context_switches += std::stoll(line.substr(line.find(':') + 1));
      }
    }
    ++counters.threads;
  }
  return counters;
}

long peak_resident_kb(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/status");
  for (std::string line; std::getline(in, line);) {
    if (line.rfind("VmHWM:", 0) == 0) return std::stol(line.substr(6));
  }
  return -1;
}

}  // namespace bench
