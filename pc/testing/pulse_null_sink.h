#pragma once

#include <sys/types.h>

#include <string>
#include <utility>
#include <vector>

namespace pc {

// A private PulseAudio server with one null sink that plays at the real rate (48 kHz): the
// sound path as a user with a sound server has it, on a machine without a sound card. Ready
// once constructed, which takes up to two seconds (see settle()). Its
// runtime, state and socket live in a fresh directory of its own, so it never meets another
// server; it is stopped and the directory removed on destruction.
class PulseNullSink {
 public:
  PulseNullSink();
  ~PulseNullSink();
  PulseNullSink(const PulseNullSink&) = delete;
  PulseNullSink& operator=(const PulseNullSink&) = delete;

  // False, with the reason, where the server could not be started (not installed, say).
  bool ok() const { return ok_; }
  const std::string& why_not() const { return why_not_; }
  pid_t server_pid() const { return pid_; }
  // The server's address, for PULSE_SERVER.
  std::string server() const { return "unix:" + socket_; }
  // The source that records what the sink plays.
  static constexpr const char* kMonitor = "null_sink.monitor";
  // What a client needs to play to it (PULSE_SERVER and a home that holds no cookie).
  std::vector<std::pair<std::string, std::string>> client_environment() const;

 private:
  void settle();

  std::string directory_;
  void* keeper_ = nullptr;  // pa_simple
  std::string socket_;
  pid_t pid_ = -1;
  bool ok_ = false;
  std::string why_not_;
};

}  // namespace pc
