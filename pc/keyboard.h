#pragma once

#include <bitset>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <optional>
#include <string_view>

#include "pc/keystroke.h"
#include "pc/machine_time.h"

namespace pc {

// The keyboard's type-ahead buffer. Not synchronised: the machine guards it.
class TypeAheadBuffer {
 public:
  static constexpr std::size_t kCapacity = 256;

  // Appends a keystroke; when the buffer is full the key is counted as lost.
  bool push(Keystroke key);
  std::optional<Keystroke> peek() const;
  std::optional<Keystroke> take();
  void clear() { keys_.clear(); }

  std::size_t size() const { return keys_.size(); }
  bool empty() const { return keys_.empty(); }
  std::uint64_t overflow_count() const { return overflow_count_; }

 private:
  std::deque<Keystroke> keys_;
  std::uint64_t overflow_count_ = 0;
};

// A key by its place on the PC keyboard: its make code (scan code set 1) and whether it is one
// of the keys sent behind the E0 prefix (the right Ctrl and Alt, the grey cursor keys, the
// keypad's Enter and /). Its break code is the make code with bit 7 set.
struct ScanKey {
  std::uint8_t code = 0;
  bool extended = false;
  friend bool operator==(const ScanKey&, const ScanKey&) = default;
};

namespace place {
inline constexpr ScanKey kSpace{0x39, false};
inline constexpr ScanKey kLeftCtrl{0x1D, false};
inline constexpr ScanKey kRightCtrl{0x1D, true};
inline constexpr ScanKey kLeftShift{0x2A, false};
inline constexpr ScanKey kRightShift{0x36, false};
inline constexpr ScanKey kLeftAlt{0x38, false};
inline constexpr ScanKey kRightAlt{0x38, true};
}  // namespace place

// A key that types nothing on its own, or the space bar, by its name in any case: Space, LCtrl,
// RCtrl, LShift, RShift, LAlt or RAlt; or a printable character's key. nullopt for any other.
std::optional<ScanKey> key_place_named(std::string_view name);

// One make or break code as the keyboard sent it, at machine time `time`.
struct KeyChange {
  ScanKey key;
  bool pressed = true;  // its make code; false: its break code
  Nanoseconds time = 0;
  friend bool operator==(const KeyChange&, const KeyChange&) = default;
};

// The make and break codes not yet read, as a program that hears the keyboard itself takes
// them, and which keys are down. A key held down repeats its make code on the PC: only the first
// is kept, so each press is one make and one break. When nobody reads them the oldest go.
// Not synchronised: the machine guards it.
class KeyChangeQueue {
 public:
  static constexpr std::size_t kCapacity = 1024;

  void push(const KeyChange& change);
  std::optional<KeyChange> take();
  bool empty() const { return changes_.empty(); }
  const KeyChange* first() const { return changes_.empty() ? nullptr : &changes_.front(); }
  bool held(ScanKey key) const { return held_[index(key)]; }

 private:
  static std::size_t index(ScanKey key) { return (key.code & 0x7Fu) + (key.extended ? 128u : 0u); }

  std::deque<KeyChange> changes_;
  std::bitset<256> held_;
};

}  // namespace pc
