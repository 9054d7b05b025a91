#include "copydrill/sound/tone_player.h"

#include <mutex>

#include "copydrill/console/base/fatal_error.h"
#include "copydrill/sound/note_timing.h"
#include "copydrill/sound/sound_error_places.h"
#include "pc/ports.h"

namespace copydrill {
namespace {

constexpr std::uint8_t kChannel2SquareWave = 0xB6;  // channel 2, low then high, mode 3, binary
constexpr std::uint8_t kSpeakerOn = pc::kSpeakerGate | pc::kSpeakerData;

}  // namespace

TonePlayer::TonePlayer(pc::Machine& machine, BreakFlag& break_flag,
                       std::pmr::memory_resource* storage_source)
    : machine_(machine),
      break_flag_(break_flag),
      system_routine_(machine.timer_handler()),
      queue_(storage_source) {}

TonePlayer::~TonePlayer() {
  // The vector must not keep pointing at a player that is gone.
  std::lock_guard lock(machine_.interrupt_lock());
  if (playing_) shut_down_locked();
}

void TonePlayer::queue_tone(int frequency, int duration) {
  if (frequency != 0 && (frequency < kLowestFrequency || frequency > kHighestFrequency)) {
    throw FatalError(ErrorKind::illegal_function_call, sound_place::kBadToneFrequency);
  }
  if (duration < 1 || duration > 0xFFFF) {
    throw FatalError(ErrorKind::illegal_function_call, sound_place::kBadToneDuration);
  }
  const bool background = settings_.background;
  if (!background) {
    // Hold playback open for this tone while the one before it finishes. A Ctrl-Break empties
    // the queue and so ends the wait at once; the test below finds its flag. Each look comes
    // after its mark, so a tick or a break between the look and the wait is not missed.
    for (;;) {
      const pc::InterruptMark mark = machine_.interrupt_mark();
      if (queue_.empty() && remaining_.load() == 0) break;
      keep_speaker_.store(true);
      machine_.wait_for_timer_interrupt(mark);
    }
  } else if (queue_.is_resident()) {
    ToneQueue::Storage storage = queue_.obtain_background_storage();
    // Without storage the resident queue serves: the tones still play, one waiting at a time.
    if (!storage.empty()) {
      std::lock_guard lock(machine_.interrupt_lock());
      queue_.use_background(std::move(storage));
    }
  }
  const ToneEntry entry{static_cast<std::uint16_t>(duration),
                        frequency == 0 ? kRestDivisor : tone_divisor(frequency)};
  for (;;) {
    const pc::InterruptMark mark = machine_.interrupt_mark();
    if (break_flag_.take()) throw BreakRequested();
    if (!queue_.full()) break;
    machine_.wait_for_timer_interrupt(mark);
  }
  std::lock_guard lock(machine_.interrupt_lock());
  queue_.push(entry);
  // In the background with a tone sounding, the tick routine takes the entry in turn.
  if (!background || remaining_.load() == 0) start_playback_locked();
}

void TonePlayer::start_playback_locked() {
  if (!tick_routine_.installed()) {
    tick_routine_ = machine_.set_timer_handler([this] { tick_handler(); });
  }
  load_channel0(kFastTickDivisor);
  // The keep-speaker flag spares the speaker set-up only while playback is really still open:
  // a tick may have shut it down between the waiting caller's last look and its setting the flag.
  if (!keep_speaker_.load() || !playing_) {
    machine_.out(pc::port::kTimerControl, kChannel2SquareWave);
    machine_.out(pc::port::kSpeakerControl,
                 static_cast<std::uint8_t>(machine_.in(pc::port::kSpeakerControl) | kSpeakerOn));
  }
  playing_ = true;
  take_next_locked();
}

void TonePlayer::take_next_locked() {
  const ToneEntry entry = queue_.pop();
  load_channel2(entry.divisor);
  remaining_.store(entry.duration);
  keep_speaker_.store(false);
}

void TonePlayer::tick_handler() {
  std::uint16_t remaining = remaining_.load();
  if (remaining != 0) {
    remaining_.store(--remaining);
    if (remaining == 0) {
      if (!queue_.empty()) {
        take_next_locked();
      } else if (!keep_speaker_.load()) {
        shut_down_locked();
      }
    }
  }
  chain_counter_ = (chain_counter_ + kChainPeriod - 1) % kChainPeriod;
  if (chain_counter_ == 0) {
    system_routine_();  // keeps the time of day and acknowledges the interrupt itself
  } else {
    machine_.out(pc::port::kInterruptController, pc::kEndOfInterrupt);
  }
}

void TonePlayer::stop_sound() {
  keep_speaker_.store(false);
  if (machine_.interrupt_lock().held_by_this_thread()) {
    shut_down_locked();  // at interrupt time
    return;
  }
  std::lock_guard lock(machine_.interrupt_lock());
  shut_down_locked();
}

void TonePlayer::shut_down_locked() {
  queue_.use_resident();
  machine_.out(pc::port::kSpeakerControl,
               static_cast<std::uint8_t>(machine_.in(pc::port::kSpeakerControl) & ~kSpeakerOn));
  tick_routine_.restore();
  load_channel0(0);  // 65536: the standard rate
  remaining_.store(0);
  playing_ = false;
}

void TonePlayer::load_channel0(std::uint16_t divisor) {
  machine_.out(pc::port::kTimerChannel0, static_cast<std::uint8_t>(divisor & 0xFF));
  machine_.out(pc::port::kTimerChannel0, static_cast<std::uint8_t>(divisor >> 8));
}

void TonePlayer::load_channel2(std::uint16_t divisor) {
  machine_.out(pc::port::kTimerChannel2, static_cast<std::uint8_t>(divisor & 0xFF));
  machine_.out(pc::port::kTimerChannel2, static_cast<std::uint8_t>(divisor >> 8));
}

}  // namespace copydrill
