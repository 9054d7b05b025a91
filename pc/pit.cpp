/*
 * Assembles timer divisors from single port writes. A mode byte sets how the selected channel
 * takes its data bytes, and each of those then either completes a divisor or waits as the low half
 * of one. Only a completed divisor is returned; every other write gives nullopt.
 */
#include "pc/pit.h"

#include "pc/ports.h"

namespace pc {

std::optional<Pit::Load> Pit::write(std::uint16_t port, std::uint8_t value) {
  if (port == port::kTimerControl) {
    const int selected = value >> 6;
    const auto access = static_cast<Access>((value >> 4) & 3);
    if (selected == 3 || access == Access::latch) return std::nullopt;  // read-back and latch
    Channel& ch = channels_[static_cast<std::size_t>(selected)];
    ch.access = access;
    ch.mode = static_cast<CounterMode>((value >> 1) & 7);
    ch.bcd = (value & 1) != 0;
    // A half-received divisor is dropped here, while the old divisor value stays in place until
    // the next load completes.
    ch.high_byte_next = false;
    ch.loaded = false;
    return std::nullopt;
  }
  if (port < port::kTimerChannel0 || port > port::kTimerChannel0 + 2) return std::nullopt;

  const int n = port - port::kTimerChannel0;
  Channel& ch = channels_[static_cast<std::size_t>(n)];
  std::uint32_t raw = 0;
  switch (ch.access) {
    case Access::low_only:
      raw = value;
      break;
    case Access::high_only:
      raw = static_cast<std::uint32_t>(value) << 8;
      break;
    case Access::low_then_high:
    // Never stored by a mode byte, which returns early for it; listed to complete the switch.
    case Access::latch:
      if (!ch.high_byte_next) {
        ch.low_byte = value;
        ch.high_byte_next = true;
        return std::nullopt;
      }
      ch.high_byte_next = false;
      raw = ch.low_byte | (static_cast<std::uint32_t>(value) << 8);
      break;
  }
  ch.divisor = raw == 0 ? 65536 : raw;
  ch.loaded = true;
  return Load{n, ch.divisor};
}

}  // namespace pc
