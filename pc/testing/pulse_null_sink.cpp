/*
 * Starts a PulseAudio server as a child process on a socket in a scratch directory and gets it
 * ready to play with little delay. The constructor writes the server's script, forks, then polls
 * the socket until it answers, the child ends or the tries run out. Once the socket answers,
 * settle() opens a stream through it. A failed start sets why_not_ and leaves ok_ false. The
 * destructor goes in reverse: stream, process, directory.
 */
#include "pc/testing/pulse_null_sink.h"

#include <pulse/simple.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <thread>
#include <vector>

namespace pc {
namespace {

// A successful connect shows that the server is listening; the connection is closed again at once.
bool answers(const std::string& socket_path) {
  const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
  if (fd < 0) return false;
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::strncpy(address.sun_path, socket_path.c_str(), sizeof address.sun_path - 1);
  const bool connected =
      ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
  ::close(fd);
  return connected;
}

}  // namespace

PulseNullSink::PulseNullSink() {
  if (std::system("command -v pulseaudio >/dev/null 2>&1") != 0) {
    why_not_ = "pulseaudio is not installed (scripts/deps installs it)";
    return;
  }
  // mkdtemp writes the chosen name over the X's, so this must be a writable array.
  char pattern[] = "/tmp/pulse-null-sink-XXXXXX";
  if (::mkdtemp(pattern) == nullptr) {
    why_not_ = "no scratch directory";
    return;
  }
  directory_ = pattern;
  socket_ = directory_ + "/native";
  const std::string script = directory_ + "/null-sink.pa";
  // The temporary stream is flushed and closed at the end of this statement, so the script is
  // complete on disk before the server is started.
  std::ofstream(script) << "load-module module-null-sink sink_name=null_sink rate=48000\n"
                           "set-default-sink null_sink\n"
                           "load-module module-native-protocol-unix auth-anonymous=1 socket="
                        << socket_ << "\n";
  const std::string log = directory_ + "/server.log";
  pid_ = ::fork();
  if (pid_ == 0) {
    // A test that aborts (a sanitizer's report, say) takes its server with it.
    ::prctl(PR_SET_PDEATHSIG, SIGTERM);
    for (const char* name :
         {"HOME", "XDG_RUNTIME_DIR", "XDG_CONFIG_HOME", "PULSE_RUNTIME_PATH", "PULSE_STATE_PATH"}) {
      setenv(name, directory_.c_str(), 1);
    }
    unsetenv("DBUS_SESSION_BUS_ADDRESS");
    unsetenv("DISPLAY");
    if (std::freopen(log.c_str(), "w", stderr) == nullptr) _exit(127);
    if (std::freopen("/dev/null", "w", stdout) == nullptr) _exit(127);
    execlp("pulseaudio", "pulseaudio", "-n", "-F", script.c_str(), "--daemonize=no",
           "--exit-idle-time=-1", "--use-pid-file=no", "--log-target=stderr", "--disable-shm=no",
           static_cast<char*>(nullptr));
    // Reached only if execlp fails. _exit skips the exit handlers and stream buffers the child
    // copied from the parent.
    _exit(127);
  }
  // Up to 100 tries 50 ms apart, about 5 s in all.
  for (int i = 0; i < 100; ++i) {
    if (answers(socket_)) {
      ok_ = true;
      settle();
      return;
    }
    if (::waitpid(pid_, nullptr, WNOHANG) == pid_) {
      // The child has been reaped and its number may be used again, so the destructor must not
      // signal it.
      pid_ = -1;
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  why_not_ = "pulseaudio did not start (see its log: " + log + ")";
}

void PulseNullSink::settle() {
  // A null sink without a stream renders silence up to two seconds ahead, and cannot take it
  // back for a stream that comes later. A stream of its own that asks for a short latency,
  // kept open, and a wait until the sink has caught up, make it play as a sound card does.
  const pa_sample_spec spec{PA_SAMPLE_S16NE, 48000, 1};
  pa_buffer_attr attributes{};
  attributes.maxlength = static_cast<std::uint32_t>(-1);
  // In bytes: 960 are 480 mono 16-bit samples, or 10 ms at 48000 a second.
  attributes.tlength = 960;
  attributes.prebuf = static_cast<std::uint32_t>(-1);
  attributes.minreq = static_cast<std::uint32_t>(-1);
  int error = 0;
  keeper_ = pa_simple_new(server().c_str(), "null sink keeper", PA_STREAM_PLAYBACK, nullptr,
                          "keeper", &spec, nullptr, &attributes, &error);
  if (keeper_ == nullptr) return;
  const std::vector<std::int16_t> silence(4800);
  pa_simple_write(static_cast<pa_simple*>(keeper_), silence.data(), silence.size() * 2, &error);
  for (int i = 0; i < 40; ++i) {
    // The latency is in microseconds, so this waits for less than 30 ms, for at most 40 rounds of
    // 100 ms. An error returns the largest value and counts as not settled yet.
    if (pa_simple_get_latency(static_cast<pa_simple*>(keeper_), &error) < 30'000) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
}

PulseNullSink::~PulseNullSink() {
  if (keeper_ != nullptr) pa_simple_free(static_cast<pa_simple*>(keeper_));
  if (pid_ > 0) {
    ::kill(pid_, SIGTERM);
    ::waitpid(pid_, nullptr, 0);
  }
  // After a failed start the directory stays, since why_not_ points to the log in it.
  if (!directory_.empty() && ok_) {
    std::error_code ignored;
    std::filesystem::remove_all(directory_, ignored);
  }
}

std::vector<std::pair<std::string, std::string>> PulseNullSink::client_environment() const {
  return {{"PULSE_SERVER", "unix:" + socket_},
          {"PULSE_COOKIE", directory_ + "/cookie"},
          {"PULSE_RUNTIME_PATH", directory_}};
}

}  // namespace pc
