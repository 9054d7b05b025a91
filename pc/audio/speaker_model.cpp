#include "pc/audio/speaker_model.h"

#include "pc/ports.h"

namespace pc::audio {
namespace {

// Time of `halves` half counts of the timer clock, rounded down to the nanosecond.
Nanoseconds half_counts_to_nanoseconds(std::int64_t halves) {
  constexpr std::int64_t kHalvesPerSecond = 2 * kTimerClockHz;
  return halves / kHalvesPerSecond * kNanosecondsPerSecond +
         halves % kHalvesPerSecond * kNanosecondsPerSecond / kHalvesPerSecond;
}

}  // namespace

std::optional<SpeakerChange> SpeakerModel::write(const PortEvent& event) {
  std::optional<Pit::Load> load;
  if (event.port == port::kSpeakerControl) {
    speaker_control_ = event.value;
  } else if (event.port >= port::kTimerChannel0 && event.port <= port::kTimerControl) {
    load = pit_.write(event.port, event.value);
  } else {
    return std::nullopt;
  }
  const std::uint32_t now = current_divisor();
  const bool reload = report_ == Report::played && now != 0 && load && load->channel == 2;
  if (now == audible_ && !reload) return std::nullopt;
  Nanoseconds at = event.time;
  if (report_ == Report::heard && audible_ != 0 && now != 0) at = end_of_half_cycle(event.time);
  if (audible_ == 0 || now != 0) run_start_ = at;
  audible_ = now;
  return SpeakerChange{at, now};
}

// The first end of a half cycle of the current run at or after `t`; a run's half cycles last
// divisor / 2 counts each.
Nanoseconds SpeakerModel::end_of_half_cycle(Nanoseconds t) const {
  if (t <= run_start_) return run_start_;
  const std::int64_t halves_per_second = 2 * kTimerClockHz;
  // Whole half cycles elapsed, from a slight underestimate upwards.
  std::int64_t k = static_cast<std::int64_t>(static_cast<double>(t - run_start_) *
                                             static_cast<double>(halves_per_second) /
                                             (static_cast<double>(audible_) * 1e9));
  if (k > 0) --k;
  while (run_start_ + half_counts_to_nanoseconds(k * audible_) < t) ++k;
  return run_start_ + half_counts_to_nanoseconds(k * audible_);
}

std::uint32_t SpeakerModel::current_divisor() const {
  const std::uint8_t both = kSpeakerGate | kSpeakerData;
  if ((speaker_control_ & both) != both) return 0;
  const Pit::Channel& tone = pit_.channel(2);
  // After a mode byte the output holds still until a divisor is loaded.
  if (!is_square_wave(tone.mode) || !tone.loaded) return 0;
  if (report_ == Report::played) return tone.divisor;
  return is_audible_divisor(tone.divisor) ? tone.divisor : 0;
}

}  // namespace pc::audio
