#pragma once

#include <array>
#include <cstdint>
#include <optional>

namespace pc {

// Counter mode of a timer channel, bits 3-1 of the mode byte. Modes 6 and 7 are modes 2 and 3
// again: the timer ignores the top bit for them.
enum class CounterMode : std::uint8_t {
  interrupt_on_terminal_count = 0,
  one_shot = 1,
  rate_generator = 2,
  square_wave = 3,
  software_strobe = 4,
  hardware_strobe = 5,
  rate_generator_alias = 6,
  square_wave_alias = 7,
};

constexpr bool is_square_wave(CounterMode mode) {
  return mode == CounterMode::square_wave || mode == CounterMode::square_wave_alias;
}

// The programmable interval timer's programming interface (ports 40h to 43h) as a pure object:
// it takes port writes and says when a channel has received a complete new divisor.
class Pit {
 public:
  // Access mode of a channel, bits 5-4 of the mode byte.
  enum class Access : std::uint8_t { latch = 0, low_only = 1, high_only = 2, low_then_high = 3 };

  struct Channel {
    Access access = Access::low_then_high;
    CounterMode mode = CounterMode::square_wave;
    bool bcd = false;               // bit 0
    std::uint32_t divisor = 65536;  // as loaded; a written 0 counts 65536
    bool high_byte_next = false;    // low/high flip-flop
    std::uint8_t low_byte = 0;      // held until the high byte arrives
    bool loaded = false;            // a divisor has been written since the last mode byte
  };

  struct Load {
    int channel;
    std::uint32_t divisor;  // 1 to 65536
  };

  // A write to port 40h, 41h, 42h or 43h. Returns the channel and divisor when a divisor load
  // has just completed.
  std::optional<Load> write(std::uint16_t port, std::uint8_t value);

  const Channel& channel(int n) const { return channels_[static_cast<std::size_t>(n)]; }

 private:
  std::array<Channel, 3> channels_{};
};

}  // namespace pc
