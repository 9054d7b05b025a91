#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <optional>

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

// A key let go, by the scan code of its place, at machine time `time`.
struct KeyRelease {
  std::uint8_t scan_code = 0;
  Nanoseconds time = 0;
};

// Hears key releases as the front end tells them, on the front end's thread.
class KeyReleaseListener {
 public:
  virtual ~KeyReleaseListener() = default;
  virtual void on_key_released(const KeyRelease& release) = 0;
};

}  // namespace pc
