#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <optional>

#include "pc/keystroke.h"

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

}  // namespace pc
