/*
 * Replays logged port writes through a timer model to recover which divisors were loaded and when,
 * counted in fast ticks. TickClock puts events on a tick grid, and each function runs its own
 * clock over the log in order. One function turns the events into text lines, the other adds a
 * speaker model and measures how long each divisor lasted.
 */
#include "copydrill/testing/speaker_trace.h"

#include <optional>

#include "pc/audio/speaker_model.h"
#include "pc/machine_time.h"
#include "pc/pit.h"
#include "pc/ports.h"

namespace copydrill {
namespace {

constexpr std::int64_t kFastTickCounts = 2048;

// Fast-tick times of the events in order, on the grid of the last channel 0 load.
class TickClock {
 public:
  struct Step {
    std::int64_t tick = 0;
    pc::Nanoseconds off_grid = 0;  // how far the event lies after its tick
    std::optional<pc::Pit::Load> load;
  };

  Step next(const pc::PortEvent& e) {
    if (!started_) {
      base_ = e.time;
      started_ = true;
    }
    const pc::Nanoseconds elapsed = e.time - base_;
    // The division rounds down and can land one tick low when the event's time was itself rounded
    // to nanoseconds. The loop below moves k up while the next tick's converted time is not after
    // the event.
    std::int64_t k = elapsed * pc::kTimerClockHz / (kFastTickCounts * pc::kNanosecondsPerSecond);
    while (base_ + pc::timer_counts_to_nanoseconds((k + 1) * kFastTickCounts) <= e.time) ++k;
    Step step{base_ticks_ + k, elapsed - pc::timer_counts_to_nanoseconds(k * kFastTickCounts),
              std::nullopt};
    if (pc::is_timer_or_speaker_port(e.port) && e.port != pc::port::kSpeakerControl) {
      step.load = pit_.write(e.port, e.value);
    }
    // A channel 0 load restarts the tick period, so later events are measured from it. After a
    // load at tick 10, an event ten periods later has k = 10 and is reported as tick 20.
    if (step.load && step.load->channel == 0) {
      base_ = e.time;
      base_ticks_ = step.tick;
    }
    return step;
  }

 private:
  pc::Pit pit_;
  bool started_ = false;
  pc::Nanoseconds base_ = 0;
  std::int64_t base_ticks_ = 0;
};

std::string hex_byte(int value) {
  static const char kDigits[] = "0123456789ABCDEF";
  return {kDigits[(value >> 4) & 15], kDigits[value & 15]};
}

}  // namespace

std::vector<std::string> speaker_trace(const std::vector<pc::PortEvent>& events) {
  std::vector<std::string> lines;
  TickClock clock;
  for (const pc::PortEvent& e : events) {
    const TickClock::Step step = clock.next(e);
    std::string what;
    if (e.port == pc::port::kTimerControl) {
      what = "mode " + hex_byte(e.value);
    } else if (e.port == pc::port::kSpeakerControl) {
      what = "speaker ";
      // The two low bits gate channel 2 and pass its output to the speaker. Only both together
      // count as on; a mixed state is shown as the whole byte in hex.
      what += (e.value & 3) == 3 ? "on" : (e.value & 3) == 0 ? "off" : hex_byte(e.value);
    } else if (step.load && step.load->channel != 1) {
      // A written 0 is shown as written.
      const std::uint32_t divisor = step.load->divisor & 0xFFFF;
      what = (step.load->channel == 0 ? "timer " : "divisor ") + std::to_string(divisor);
    } else {
      // Writes that complete no load, and loads of channel 1, give no line.
      continue;
    }
    std::string line = std::to_string(step.tick);
    if (step.off_grid != 0) line.append("+").append(std::to_string(step.off_grid)).append("ns");
    lines.push_back(line + " " + what);
  }
  return lines;
}

ToneList sounded_tones(const std::vector<pc::PortEvent>& events) {
  ToneList tones;
  TickClock clock;
  pc::audio::SpeakerModel speaker(pc::audio::SpeakerModel::Report::played);
  std::int64_t started = 0;
  for (const pc::PortEvent& e : events) {
    // The clock has to see each event, even one that changes nothing for the speaker, or it would
    // miss channel 0 loads.
    const std::int64_t tick = clock.next(e).tick;
    const auto change = speaker.write(e);
    if (!change) continue;
    // A length of -1 marks the tone still open. The next change closes it, whether that is another
    // divisor or 0 for the speaker going off.
    if (!tones.empty() && tones.back().second < 0) tones.back().second = tick - started;
    if (change->divisor != 0) {
      tones.emplace_back(static_cast<int>(change->divisor), -1);
      started = tick;
    }
  }
  return tones;
}

}  // namespace copydrill
