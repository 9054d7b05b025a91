#pragma once

#include <optional>
#include <string>

#include "pc/host/terminal/key_decoder.h"

namespace pc::host {

// xterm's private modes that make Meta (1036) and Alt (1039) send Esc before the key, which is
// how the key decoder reads Alt keys, instead of setting the key's eighth bit (xterm's default,
// which turns Alt-X into "ø"). The session sets both at start, after asking what they were
// (DECRQM), and puts them back as the terminal said they were at every way out.
class MetaKeyModes {
 public:
  static constexpr int kMetaSendsEscape = 1036;
  static constexpr int kAltSendsEscape = 1039;

  // Asks what both modes are, then sets them; the answers come back as mode reports.
  static std::string start_sequence();
  // Sets both again, as after a pause that put them back.
  static std::string set_sequence();

  // The terminal's report of a mode. Only the first counts: it answers the start's question.
  void report(int mode, ModeState state);

  // Puts both back: a mode that was reset is reset, one that was set stays set, one the
  // terminal does not know or cannot change is left alone. Without an answer the mode is reset,
  // as xterm has it by default (terminals that do not answer mostly ignore it too).
  std::string restore_sequence() const;

 private:
  std::optional<ModeState> meta_;
  std::optional<ModeState> alt_;
};

}  // namespace pc::host
