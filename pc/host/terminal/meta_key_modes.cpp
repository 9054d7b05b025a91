/*
 * Builds the escape strings that switch two terminal modes on and later put them back, and
 * remembers in meta_ and alt_ what the terminal reported in between. The strings are returned, not
 * written here.
 */
#include "pc/host/terminal/meta_key_modes.h"

namespace pc::host {
namespace {

std::string private_mode(int mode, char final_byte) {
  return "\x1b[?" + std::to_string(mode) + final_byte;
}

std::string restore(int mode, const std::optional<ModeState>& before) {
  if (!before || *before == ModeState::reset) return private_mode(mode, 'l');
  return {};  // set before, so set now; or nothing the program changed
}

}  // namespace

std::string MetaKeyModes::start_sequence() {
  // The questions must precede the sets, or the answers would describe the new state. The added
  // "p" completes the two-character ending "$p".
  return private_mode(kMetaSendsEscape, '$') + "p" + private_mode(kAltSendsEscape, '$') + "p" +
         set_sequence();
}

std::string MetaKeyModes::set_sequence() {
  return private_mode(kMetaSendsEscape, 'h') + private_mode(kAltSendsEscape, 'h');
}

void MetaKeyModes::report(int mode, ModeState state) {
  std::optional<ModeState>* slot = mode == kMetaSendsEscape  ? &meta_
                                   : mode == kAltSendsEscape ? &alt_
                                                             : nullptr;
  if (slot != nullptr && !slot->has_value()) *slot = state;
}

std::string MetaKeyModes::restore_sequence() const {
  return restore(kMetaSendsEscape, meta_) + restore(kAltSendsEscape, alt_);
}

}  // namespace pc::host
