/*
 * Finds a key's place from its name, and keeps keystrokes and key changes in two bounded first-in,
 * first-out queues. When full, the type-ahead buffer refuses the new key, while the change queue
 * drops its oldest entry.
 */
#include "pc/keyboard.h"

#include <array>
#include <cctype>
#include <string>

namespace pc {

std::optional<ScanKey> key_place_named(std::string_view name) {
  // A lone character without a key falls through to the table, whose longer names cannot match it,
  // and gives nullopt.
  if (name.size() == 1 && printable_scan_code(name[0]) != 0) {
    return ScanKey{printable_scan_code(name[0]), false};
  }
  struct Named {
    std::string_view name;
    ScanKey place;
  };
  static constexpr std::array<Named, 7> kNamed = {{
      {"space", place::kSpace},
      {"lctrl", place::kLeftCtrl},
      {"rctrl", place::kRightCtrl},
      {"lshift", place::kLeftShift},
      {"rshift", place::kRightShift},
      {"lalt", place::kLeftAlt},
      {"ralt", place::kRightAlt},
  }};
  std::string lowered(name);
  // std::tolower is undefined for a negative char, hence the cast.
  for (char& c : lowered) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  for (const Named& named : kNamed) {
    if (named.name == lowered) return named.place;
  }
  return std::nullopt;
}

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
  // Updated even when old changes are dropped below, so held() stays current however far the
  // reader lags.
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
