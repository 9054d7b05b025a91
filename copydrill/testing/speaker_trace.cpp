#include "copydrill/testing/speaker_trace.h"

#include <optional>

#include "pc/machine_time.h"
#include "pc/ports.h"

namespace copydrill {
namespace {

constexpr std::int64_t kFastTickCounts = 2048;

// Fast ticks from a channel 0 load at `base` to `t`, and how far `t` lies off the grid.
struct TickTime {
  std::int64_t ticks;
  pc::Nanoseconds off_grid;
};

TickTime ticks_since(pc::Nanoseconds base, pc::Nanoseconds t) {
  const pc::Nanoseconds elapsed = t - base;
  std::int64_t k = elapsed * pc::kTimerClockHz / (kFastTickCounts * pc::kNanosecondsPerSecond);
  while (base + pc::timer_counts_to_nanoseconds((k + 1) * kFastTickCounts) <= t) ++k;
  return {k, t - base - pc::timer_counts_to_nanoseconds(k * kFastTickCounts)};
}

// Walks the events, pairing the low and high bytes of divisor loads.
template <typename Visit>
void walk(const std::vector<pc::PortEvent>& events, Visit visit) {
  if (events.empty()) return;
  pc::Nanoseconds base = events.front().time;
  std::int64_t base_ticks = 0;
  std::optional<std::uint8_t> low[3];
  for (const pc::PortEvent& e : events) {
    const TickTime at = ticks_since(base, e.time);
    const std::int64_t tick = base_ticks + at.ticks;
    std::string when = std::to_string(tick);
    if (at.off_grid != 0) {
      when.append("+").append(std::to_string(at.off_grid)).append("ns");
    }
    if (e.port == pc::port::kTimerChannel0 || e.port == pc::port::kTimerChannel2) {
      auto& pending = low[e.port - pc::port::kTimerChannel0];
      if (!pending) {
        pending = e.value;
        continue;
      }
      const int divisor = *pending | (e.value << 8);
      pending.reset();
      if (e.port == pc::port::kTimerChannel0) {
        base = e.time;
        base_ticks = tick;
        visit(tick, when, "timer", divisor);
      } else {
        visit(tick, when, "divisor", divisor);
      }
    } else if (e.port == pc::port::kTimerControl) {
      visit(tick, when, "mode", e.value);
    } else if (e.port == pc::port::kSpeakerControl) {
      visit(tick, when, "speaker", e.value);
    }
  }
}

std::string hex_byte(int value) {
  static const char kDigits[] = "0123456789ABCDEF";
  return {kDigits[(value >> 4) & 15], kDigits[value & 15]};
}

}  // namespace

std::vector<std::string> speaker_trace(const std::vector<pc::PortEvent>& events) {
  std::vector<std::string> lines;
  walk(events, [&](std::int64_t, const std::string& when, const std::string& what, int value) {
    std::string line = when;
    line.append(" ").append(what).append(" ");
    if (what == "mode") {
      line.append(hex_byte(value));
    } else if (what == "speaker") {
      line.append((value & 3) == 3 ? "on" : (value & 3) == 0 ? "off" : hex_byte(value));
    } else {
      line.append(std::to_string(value));
    }
    lines.push_back(std::move(line));
  });
  return lines;
}

ToneList sounded_tones(const std::vector<pc::PortEvent>& events) {
  ToneList tones;
  std::int64_t started = 0;
  bool sounding = false;
  walk(events, [&](std::int64_t tick, const std::string&, const std::string& what, int value) {
    const bool ends = what == "divisor" || (what == "speaker" && (value & 3) != 3);
    if (ends && sounding) tones.back().second = tick - started;
    if (what == "divisor") {
      tones.emplace_back(value, -1);
      started = tick;
      sounding = true;
    } else if (ends) {
      sounding = false;
    }
  });
  return tones;
}

}  // namespace copydrill
