#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include "pc/host/sound/device_sink.h"
#include "pc/machine_time.h"

struct pa_context;
struct pa_io_event;
struct pa_stream;
struct pa_threaded_mainloop;
struct pa_time_event;

namespace pc::host {

// The speaker on a PulseAudio server (or one that speaks its protocol): a playback stream driven
// from libpulse's own thread.
//
// While something sounds it writes a short way ahead of what is being heard, every kPeriod.
// While nothing sounds it writes silence far ahead and sleeps, waking a few times a second to
// write more; a change wakes it at once, and it writes over the silence not yet heard, so a
// tone after a long silence starts as early, and as exactly placed, as one after a short gap.
// Writing by position (not by the server's requests) is what makes both possible.
//
// While the feed is quiet it is still asked for every sample the stream plays, a few times a
// second, and what it gives (silence) is let go: so it keeps in step. Once the server has gone
// the feed is still asked now and then to keep up (its files).
class PulseSink final : public DeviceSink {
 public:
  // While sounding: how often the stream writes, and how far ahead of what is heard it keeps
  // (at least; more where the server holds more on its way to the device, up to kMaxAhead).
  static constexpr Nanoseconds kPeriod = milliseconds(10);
  static constexpr Nanoseconds kAhead = milliseconds(20);
  static constexpr Nanoseconds kMaxAhead = milliseconds(100);
  // While prompt (DeviceFeed::prompt): how often it writes, and how far ahead at least.
  static constexpr Nanoseconds kPromptPeriod = milliseconds(1);
  static constexpr Nanoseconds kPromptAhead = milliseconds(8);
  // Quiet once nothing has sounded for this long.
  static constexpr Nanoseconds kQuietAfter = milliseconds(100);
  // While quiet: how far ahead silence is written, and how often more.
  static constexpr Nanoseconds kQuietAhead = milliseconds(1500);
  static constexpr Nanoseconds kQuietPeriod = milliseconds(1000);

  // Connects to the server (the default one, or $PULSE_SERVER); throws std::runtime_error, with
  // the reason, where none answers.
  PulseSink(DeviceFeed& feed, const std::string& client_name);
  ~PulseSink() override;
  PulseSink(const PulseSink&) = delete;
  PulseSink& operator=(const PulseSink&) = delete;

  bool plays() const override { return true; }
  // How far ahead of what is heard the stream writes while sounding.
  Nanoseconds ahead() const override { return ahead_; }
  Nanoseconds prompt_ahead() const override { return prompt_ahead_; }
  // Starts playing, asking the feed from now on.
  void start() override;
  // A sleeping stream wakes and writes what now sounds; one that sounds, for a write to be
  // heard at once.
  void wake(bool at_once) override;
  // Stops writing now: nothing is drained.
  void stop() override;

  struct Stats {
    std::uint64_t writes = 0;
    std::uint64_t rewrites = 0;    // wake-ups that wrote over silence written ahead
    std::uint64_t underflows = 0;  // times the server ran out of what was written
    // Writes over silence that the server had already taken some of (it took more ahead than
    // it said, a loaded server rendering in bursts): the start of what they held was lost.
    std::uint64_t rewrites_too_late = 0;
    // Times the stream's thread woke so late that sound it had not yet written was past the
    // server's taking, and was let go (a stall of its own).
    std::uint64_t sound_let_go = 0;
    // How far ahead of the sample heard the server has taken samples; -1 until it has said.
    Nanoseconds server_ahead = -1;
    bool realtime = false;  // whether the system granted the stream's thread real-time scheduling
    // When the latest write that began a sound (after writes of silence) left for the server
    // (pa_rtclock, µs: the monotonic clock); 0 before the first.
    std::uint64_t sound_sent_at = 0;
  };
  Stats stats() const;

 private:
  // The steps of opening, with the mainloop locked but for the first; each throws on failure.
  void connect(const std::string& client_name);
  void connect_stream();
  void await_timing();
  void choose_lead();
  void watch_wake_ups();
  // Waits, with the mainloop locked, until `ready` says yes or no (true or false), or the server
  // has taken too long.
  template <typename Ready>
  bool wait_for(Ready ready);
  // The reason the server gave for the last failure (or its silence).
  std::string failure() const;
  // On the stream's thread, with the mainloop locked.
  void tick();
  // The period and lead for the next block: prompt or not, as the feed says. A stream that
  // goes prompt while it sounds goes back over the silence it wrote ahead. True when it has just
  // gone prompt.
  bool choose_pace(std::int64_t heard);
  void go_quiet();
  void go_sounding();
  // The position (in samples) being heard now; false while the server has not said.
  bool heard_position(std::int64_t& position);
  // How far past the sample heard the server has taken what was written (as far as the
  // stream will go by it).
  std::int64_t taken_ahead() const;
  // What the server holds on its way to the device (0 until it has said).
  Nanoseconds held_by_server() const;
  // Asks the feed for the samples up to position `end` and writes them, or (`write` false) lets
  // them go where the stream has played silence of its own.
  void feed_to(std::int64_t end, bool write);
  void write_silence_to(std::int64_t end);
  // Writes block_ at position `at`.
  void send(std::int64_t at);
  // Once the server's timing is newer than the last write over silence: whether the server had
  // taken past where it began.
  void check_rewrite();
  void schedule(Nanoseconds after);
  void ask_timing();
  void close();

  DeviceFeed& feed_;
  pa_threaded_mainloop* mainloop_ = nullptr;
  pa_context* context_ = nullptr;
  pa_stream* stream_ = nullptr;
  pa_time_event* timer_ = nullptr;
  pa_io_event* wake_event_ = nullptr;
  int wake_fd_ = -1;
  bool running_ = false;
  bool timed_out_ = false;
  bool timing_asked_ = false;
  std::uint64_t timing_at_ = 0;  // when the timing was last asked for (pa_rtclock, µs)
  Nanoseconds ahead_ = kAhead;
  Nanoseconds prompt_ahead_ = kPromptAhead;

  // The stream's thread's own.
  bool scheduled_ = false;
  bool quiet_ = false;
  Nanoseconds quiet_for_ = 0;  // while sounding: how long the feed has been quiet
  Nanoseconds period_ = kPeriod;
  Nanoseconds lead_ = kAhead;
  // Sample positions: the next one to ask the feed for (sounding, also the next to write), and
  // where the server's write index stands (ahead of it while quiet, with silence).
  std::int64_t fed_ = 0;
  std::int64_t sent_ = 0;
  std::vector<std::int16_t> block_;
  double offset_ = 0.0;          // smoothed: position heard less our clock, in samples
  std::uint64_t offset_at_ = 0;  // when it was last brought up to date (pa_rtclock, µs)

  std::atomic<bool> armed_{false};  // quiet: a change must wake the stream
  std::atomic<std::uint64_t> writes_{0};
  std::atomic<std::uint64_t> rewrites_{0};
  std::atomic<std::uint64_t> underflows_{0};
  std::atomic<std::uint64_t> rewrites_too_late_{0};
  std::atomic<std::uint64_t> sound_let_go_{0};
  bool rewrite_unchecked_ = false;
  std::int64_t rewrite_at_ = 0;     // where the last write over silence began
  std::uint64_t rewrite_time_ = 0;  // and when (pa_rtclock, µs)
  std::atomic<Nanoseconds> server_ahead_{-1};
  std::atomic<bool> realtime_{false};
  // The stream's thread's own: whether the last write ended in silence, and the position after
  // the last sound written.
  bool sent_silence_ = true;
  std::int64_t sound_end_ = 0;
  std::atomic<std::uint64_t> sound_sent_at_{0};
};

}  // namespace pc::host
