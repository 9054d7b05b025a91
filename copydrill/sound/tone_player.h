#pragma once

#include <atomic>
#include <cstdint>
#include <memory_resource>

#include "copydrill/console/base/break_flag.h"
#include "copydrill/console/base/tone_output.h"
#include "copydrill/sound/music_settings.h"
#include "copydrill/sound/tone_queue.h"
#include "pc/machine.h"

namespace copydrill {

// Plays queued tones on the speaker from the timer interrupt. While tones play, timer channel 0
// runs at divisor 2048 (a fast tick, 32 per standard clock tick) with `tick_handler` on the
// vector, which hands every 32nd tick on to the system's clock-tick routine.
class TonePlayer final : public ToneOutput {
 public:
  static constexpr std::uint16_t kFastTickDivisor = 2048;
  static constexpr std::uint16_t kRestDivisor = 2;  // about 596.6 kHz: silent
  static constexpr int kLowestFrequency = 19;       // the divisor must fit in 16 bits
  static constexpr int kHighestFrequency = 596590;  // divisor 2
  static constexpr int kChainPeriod = 32;

  // The routine on the timer vector now is taken as the system's clock-tick routine. The
  // background queue's storage comes from `storage_source` while tones play.
  TonePlayer(pc::Machine& machine, BreakFlag& break_flag,
             std::pmr::memory_resource* storage_source = std::pmr::new_delete_resource());
  ~TonePlayer() override;
  TonePlayer(const TonePlayer&) = delete;
  TonePlayer& operator=(const TonePlayer&) = delete;

  // Main flow only. The settings that the strings played change.
  MusicSettings& settings() { return settings_; }
  const MusicSettings& settings() const { return settings_; }

  // Main flow. Appends a tone (frequency in Hz) or a rest (frequency 0) of `duration` fast
  // ticks and starts playback when nothing sounds. In the foreground it first waits until
  // everything queued has sounded; when the queue is full it waits for room. Throws
  // BreakRequested when it finds the break flag set, FatalError for a bad argument.
  void queue_tone(int frequency, int duration) override;

  // Silences the speaker at once, drops everything queued and puts the standard timer back.
  // From the main flow, or at interrupt time (holding the interrupt lock).
  void stop_sound() override;

  // The timer interrupt while tones play; runs holding the interrupt lock.
  void tick_handler();

  // Observers, readable without the lock.
  std::uint16_t remaining() const { return remaining_.load(); }
  std::size_t queued() const { return queue_.count(); }
  bool background_queue_in_use() const { return !queue_.is_resident(); }

 private:
  void start_playback_locked();
  void take_next_locked();
  void shut_down_locked();
  void load_channel0(std::uint16_t divisor);
  void load_channel2(std::uint16_t divisor);

  pc::Machine& machine_;
  BreakFlag& break_flag_;
  const pc::InterruptHandler system_routine_;
  MusicSettings settings_;

  ToneQueue queue_;
  std::atomic<std::uint16_t> remaining_{0};
  std::atomic<bool> keep_speaker_{false};
  bool playing_ = false;               // under the lock: the tick routine is on the vector
  int chain_counter_ = 0;              // tick routine only
  pc::InstalledHandler tick_routine_;  // under the lock: on the vector while playing
};

}  // namespace copydrill
