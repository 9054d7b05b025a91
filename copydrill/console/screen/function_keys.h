#pragma once

#include <array>
#include <cstdint>
#include <mutex>
#include <optional>

#include "copydrill/console/base/text.h"

namespace copydrill {

// The texts of F1 to F10 and the one being delivered. A function key with a text delivers it
// one character per key read; the Ctrl-Break routine drops what is still undelivered, at
// interrupt time, so the state has its own lock.
class FunctionKeys {
 public:
  static constexpr int kCount = 10;
  static constexpr std::size_t kLongestText = 15;

  // F1 to F10 get the empty text.
  void blank_function_keys();
  // Gives F`n` (1 to 10) a text, cut to 15 characters.
  void set_text(int n, const Text& text);
  Text text(int n) const;

  // For the key read: starts delivering the text of F`n`; false when that text is empty.
  bool start_delivery(int n);
  // The next character still to be delivered, if any.
  std::optional<std::uint8_t> take_pending();
  // The Ctrl-Break routine's part: nothing more is delivered.
  void drop_pending();

 private:
  mutable std::mutex mutex_;
  std::array<Text, kCount> texts_;
  Text pending_;
  std::size_t delivered_ = 0;
};

}  // namespace copydrill
