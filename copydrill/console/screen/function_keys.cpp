/*
 * Keeps the function key texts and delivers one at a time: start_delivery copies it to the pending
 * text and take_pending hands that out character by character. The shared state is touched under
 * one mutex, because drop_pending may come from the break routine between two key reads.
 */
#include "copydrill/console/screen/function_keys.h"

namespace copydrill {

void FunctionKeys::blank_function_keys() {
  std::lock_guard lock(mutex_);
  for (Text& text : texts_) text.clear();
}

void FunctionKeys::set_text(int n, const Text& text) {
  if (n < 1 || n > kCount) return;
  std::lock_guard lock(mutex_);
  texts_[static_cast<std::size_t>(n - 1)] = text.substr(0, kLongestText);
}

Text FunctionKeys::text(int n) const {
  if (n < 1 || n > kCount) return {};
  std::lock_guard lock(mutex_);
  return texts_[static_cast<std::size_t>(n - 1)];
}

bool FunctionKeys::start_delivery(int n) {
  if (n < 1 || n > kCount) return false;
  std::lock_guard lock(mutex_);
  const Text& text = texts_[static_cast<std::size_t>(n - 1)];
  if (text.empty()) return false;
  // Replaces a delivery still under way. As a copy, it is not changed by a later set_text.
  pending_ = text;
  delivered_ = 0;
  return true;
}

std::optional<std::uint8_t> FunctionKeys::take_pending() {
  std::lock_guard lock(mutex_);
  if (delivered_ >= pending_.size()) return std::nullopt;
  return static_cast<std::uint8_t>(pending_[delivered_++]);
}

void FunctionKeys::drop_pending() {
  std::lock_guard lock(mutex_);
  pending_.clear();
  delivered_ = 0;
}

}  // namespace copydrill
