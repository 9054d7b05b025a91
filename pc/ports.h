#pragma once

#include <cstdint>

namespace pc {

// The I/O ports the programs use.
namespace port {
inline constexpr std::uint16_t kInterruptController = 0x20;  // write 20h: end of interrupt
inline constexpr std::uint16_t kTimerChannel0 = 0x40;        // system timer divisor
inline constexpr std::uint16_t kTimerChannel2 = 0x42;        // tone generator divisor
inline constexpr std::uint16_t kTimerControl = 0x43;         // mode byte
inline constexpr std::uint16_t kSpeakerControl = 0x61;  // bit 0 timer 2 gate, bit 1 speaker data
}  // namespace port

inline constexpr std::uint8_t kEndOfInterrupt = 0x20;
inline constexpr std::uint8_t kSpeakerGate = 0x01;
inline constexpr std::uint8_t kSpeakerData = 0x02;

// True for the ports whose writes go into the speaker event stream.
constexpr bool is_timer_or_speaker_port(std::uint16_t p) {
  return (p >= port::kTimerChannel0 && p <= port::kTimerControl) || p == port::kSpeakerControl;
}

}  // namespace pc
