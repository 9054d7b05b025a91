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

void KeyChangeQueue::push(const KeyChange& change) {
  const std::size_t at = index(change.key);
  if (change.pressed && held_[at]) return;  // the key's repeat
  held_[at] = change.pressed;
  if (changes_.size() >= kCapacity) changes_.pop_front();
  changes_.push_back(change);
}

std::optional<KeyChange> KeyChangeQueue::take() {
  if (changes_.empty()) return std::nullopt;
  const KeyChange change = changes_.front();
  changes_.pop_front();
  return change;
}

}  // namespace pc
