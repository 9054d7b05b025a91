/*
 * A bounded first-in, first-out queue: when it is full, the newest key is refused and the older
 * ones stay; when it is empty, reads yield nullopt.
 */
#include "pc/keyboard.h"

namespace pc {

bool TypeAheadBuffer::push(Keystroke key) {
  if (keys_.size() >= kCapacity) {
    ++overflow_count_;
    return false;
  }
  keys_.push_back(key);
  return true;
}

std::optional<Keystroke> TypeAheadBuffer::peek() const {
  if (keys_.empty()) return std::nullopt;
  return keys_.front();
}

std::optional<Keystroke> TypeAheadBuffer::take() {
  if (keys_.empty()) return std::nullopt;
  const Keystroke key = keys_.front();
  keys_.pop_front();
  return key;
}

}  // namespace pc
