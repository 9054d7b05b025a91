/*
 * Runs a private PulseAudio server with a null sink for as long as the object lives. The
 * constructor writes a start-up script into a scratch directory, forks the server and polls its
 * socket until it answers; clients reach it through the environment handed out at the end. On
 * failure the object stays usable only for its reason.
 */
#include "bench/support/pulse_null_sink.h"

#include <signal.h>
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

namespace bench {
namespace {

// A connection is tried because a socket file alone does not show that a server is listening.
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
  char pattern[] = "/tmp/pulse-null-sink-XXXXXX";
  if (::mkdtemp(pattern) == nullptr) {
    why_not_ = "no scratch directory";
    return;
  }
  directory_ = pattern;
  socket_ = directory_ + "/native";
  const std::string script = directory_ + "/null-sink.pa";
  std::ofstream(script) << "load-module module-null-sink sink_name=bench rate=48000\n"
                           "set-default-sink bench\n"
                           "load-module module-native-protocol-unix auth-anonymous=1 socket="
                        << socket_ << "\n";
  const std::string log = directory_ + "/server.log";
  pid_ = ::fork();
  if (pid_ == 0) {
    // Points the server's directories into the scratch one, away from the user's own settings and
    // running server.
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
    _exit(127);
  }
  // Up to 100 tries 50 ms apart, so about 5 s.
  for (int i = 0; i < 100; ++i) {
    if (answers(socket_)) {
      ok_ = true;
      return;
    }
    if (::waitpid(pid_, nullptr, WNOHANG) == pid_) {
      // The exit has been collected, so the destructor must not signal this pid.
      pid_ = -1;
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  why_not_ = "pulseaudio did not start (see its log: " + log + ")";
}

PulseNullSink::~PulseNullSink() {
  if (pid_ > 0) {
    ::kill(pid_, SIGTERM);
    ::waitpid(pid_, nullptr, 0);
  }
  // After a failed start the directory stays, because the reason given names the log in it.
  if (!directory_.empty() && ok_) {
    std::error_code ignored;
    std::filesystem::remove_all(directory_, ignored);
  }
}

// Holds only while the object lives: the socket goes with it.
std::vector<std::pair<std::string, std::string>> PulseNullSink::client_environment() const {
  return {{"PULSE_SERVER", "unix:" + socket_},
          {"PULSE_COOKIE", directory_ + "/cookie"},
          {"PULSE_RUNTIME_PATH", directory_}};
}

}  // namespace bench
