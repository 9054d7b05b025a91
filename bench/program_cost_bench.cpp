// The real binaries on a pseudo-terminal, as a user runs them: time from start to the first
// screen, CPU (user + system seconds per minute of wall time) in each state they wait in, and
// peak memory. Once with sound to SDL's dummy device, which takes samples at the real rate, so
// the sound path costs what it costs with a speaker; once with no audio device.
//   program_cost_bench [seconds measured a state]   (default 30)
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// One binary on a pseudo-terminal of 80 x 25, its output drained and kept.
class PtyRun {
 public:
  PtyRun(const std::string& binary, bool dummy_audio)
      : data_home_(
            std::filesystem::temp_directory_path() /
            ("program_cost_bench_" + std::to_string(getpid()) + "_" + std::to_string(++runs_))) {
    winsize size{};
    size.ws_row = 25;
    size.ws_col = 80;
    started_ = Clock::now();
    pid_ = forkpty(&master_, nullptr, nullptr, &size);
    if (pid_ == 0) {
      setenv("TERM", "xterm-256color", 1);
      // The run records its history as a learner's would, in a place of its own.
      setenv("XDG_DATA_HOME", data_home_.c_str(), 1);
      // No driver by the name "none": no device, and the program runs silent.
      setenv("SDL_AUDIODRIVER", dummy_audio ? "dummy" : "none", 1);
      execl(binary.c_str(), binary.c_str(), static_cast<char*>(nullptr));
      _exit(127);
    }
    reader_ = std::thread([this] {
      char buffer[65536];
      for (;;) {
        const ssize_t n = ::read(master_, buffer, sizeof buffer);
        if (n <= 0) break;
        std::lock_guard lock(mutex_);
        output_.append(buffer, static_cast<std::size_t>(n));
      }
    });
  }
  ~PtyRun() {
    if (pid_ > 0) {
      ::kill(pid_, SIGTERM);
      ::waitpid(pid_, nullptr, 0);
    }
    ::close(master_);
    reader_.join();
    std::error_code ignored;
    std::filesystem::remove_all(data_home_, ignored);
  }

  void type(const std::string& bytes) const {
    if (::write(master_, bytes.data(), bytes.size()) < 0) std::perror("write");
  }
  // Seconds from the start until `marker` first stood in the output (waiting up to 10 s).
  double seconds_until(const std::string& marker) {
    for (int i = 0; i < 10000; ++i) {
      {
        std::lock_guard lock(mutex_);
        if (output_.find(marker, searched_) != std::string::npos) {
          return std::chrono::duration<double>(Clock::now() - started_).count();
        }
      }
      std::this_thread::sleep_for(std::chrono::microseconds(500));
    }
    return -1.0;
  }
  // User plus system CPU seconds of the process so far.
  double cpu_seconds() const {
    std::ifstream in("/proc/" + std::to_string(pid_) + "/stat");
    std::string stat;
    std::getline(in, stat);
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
    return (user + system) / static_cast<double>(sysconf(_SC_CLK_TCK));
  }
  // Peak resident memory, kB.
  long peak_kb() const {
    std::ifstream in("/proc/" + std::to_string(pid_) + "/status");
    for (std::string line; std::getline(in, line);) {
      if (line.rfind("VmHWM:", 0) == 0) return std::stol(line.substr(6));
    }
    return -1;
  }

 private:
  static inline int runs_ = 0;
  std::filesystem::path data_home_;
  pid_t pid_ = -1;
  int master_ = -1;
  Clock::time_point started_;
  std::thread reader_;
  std::mutex mutex_;
  std::string output_;
  std::size_t searched_ = 0;
};

void pause_for(double seconds) {
  std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
}

// CPU seconds a minute over the next `seconds` of wall time.
double cpu_per_minute(const PtyRun& run, double seconds) {
  const double before = run.cpu_seconds();
  const auto start = Clock::now();
  pause_for(seconds);
  const double wall = std::chrono::duration<double>(Clock::now() - start).count();
  return (run.cpu_seconds() - before) * 60.0 / wall;
}

void grouptrainer_figures(double seconds, bool dummy_audio) {
  PtyRun run(GROUPTRAINER_BINARY, dummy_audio);
  const double first = run.seconds_until("TAMBRIX");
  std::printf("grouptrainer  start to first screen (banner drawn) %8.1f ms\n", first * 1e3);
  pause_for(0.5);
  std::printf("grouptrainer  at the first prompt                  %8.3f s CPU a minute\n",
              cpu_per_minute(run, seconds));
  run.type("13\r18\r700\r");
  pause_for(0.5);
  run.type("\r");  // past the help screen
  pause_for(1.0);
  std::printf("grouptrainer  learn mode, waiting for a key        %8.3f s CPU a minute\n",
              cpu_per_minute(run, seconds));
  run.type("\x1b[19~\x1b[20~\x1b[21~");  // F8, F9, F10: practice of all 40 characters
  pause_for(1.0);
  std::printf("grouptrainer  practice at 13/18 wpm                %8.3f s CPU a minute\n",
              cpu_per_minute(run, seconds));
  std::printf("grouptrainer  peak resident memory                 %8ld kB\n", run.peak_kb());
}

void copydrill_figures(double seconds, bool dummy_audio) {
  PtyRun run(COPYDRILL_BINARY, dummy_audio);
  // The title is drawn in braille cells: the first of them is the first screen.
  const double first = run.seconds_until("\xe2\xa0");
  if (first < 0) {
    std::printf("copydrill     drew no title\n");
    return;
  }
  std::printf("copydrill     start to first screen (title cells)  %8.1f ms\n", first * 1e3);
  // The title runs its course (some seconds) until the first prompt.
  const double cpu_before = run.cpu_seconds();
  const double prompt = run.seconds_until("S P E E D");
  std::printf("copydrill     during the title (%.1f s)             %8.3f s CPU a minute\n",
              prompt - first, (run.cpu_seconds() - cpu_before) * 60.0 / (prompt - first));
  run.type("20\r");
  run.seconds_until("N U M B E R");
  run.type("999\r");
  run.seconds_until("F10 = SKIP CHARACTER");
  pause_for(2.0);  // the character sounds; then the loop goes on waiting
  std::printf("copydrill     waiting for an answer                %8.3f s CPU a minute\n",
              cpu_per_minute(run, seconds));
  std::printf("copydrill     peak resident memory                 %8ld kB\n", run.peak_kb());
}

}  // namespace

int main(int argc, char** argv) {
  const double seconds = argc > 1 ? std::atof(argv[1]) : 30.0;
  for (const bool dummy_audio : {true, false}) {
    std::printf("CPU measured over %.0f s a state; %s\n", seconds,
                dummy_audio ? "sound to SDL's dummy device" : "no audio device (silent)");
    grouptrainer_figures(seconds, dummy_audio);
    copydrill_figures(seconds, dummy_audio);
  }
}
