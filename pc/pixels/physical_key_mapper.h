#pragma once

#include <cstdint>
#include <optional>

#include "pc/keystroke.h"
#include "pc/pixels/physical_key.h"

namespace pc::pixels {

struct KeyModifiers {
  bool shift = false;
  bool ctrl = false;
  bool alt = false;
  bool alt_graph = false;  // the layout's third level: typing, not an Alt combination
  bool num_lock = false;
};

// What a key press means to the machine or to the front end.
struct KeyAction {
  enum class Kind {
    none,                // nothing (a modifier, or a combination the PC's keyboard BIOS drops)
    key,                 // a keystroke for the type-ahead buffer
    ctrl_break,          // the Ctrl-Break interrupt
    text_follows,        // a typing key: its character comes as text in the user's layout
    toggle_full_screen,  // Alt-Enter
    pressed,             // a key went down (not its repeats): `place` is where it is
    released,            // a key let go: `place` is where it is
  };
  Kind kind = Kind::none;
  Keystroke key;
  ScanKey place;  // of pressed and released

  friend bool operator==(const KeyAction&, const KeyAction&) = default;
};

// Turns physical key presses and typed text into what the PC's keyboard BIOS delivers, for
// any front end that has key events with places (a window, a browser): function keys with
// Shift, Ctrl and Alt, the cursor keys and their Ctrl forms, Ctrl and Alt with letters and
// digits, the numeric keypad by Num Lock and Shift, Alt with keypad digits typing a character
// code, Pause and Ctrl-\ as Ctrl-Break. Typing keys are left to the layout: their character
// arrives as text and takes the scan code of the key's place. A pure object: no clock, no I/O.
class PhysicalKeyMapper {
 public:
  // A key went down or repeats. `layout_character` is what the key types in the user's layout
  // when the front end knows it (for Ctrl and Alt with letters), else 0.
  KeyAction key_down(PhysicalKey key, KeyModifiers modifiers, char32_t layout_character = 0);
  // A key went up: releasing Alt after keypad digits types the code they spelled.
  KeyAction key_up(PhysicalKey key);
  // A character the last typing key produced in the user's layout (after text_follows).
  // Characters outside code page 437 and control characters give nothing.
  std::optional<Keystroke> text(char32_t c);

 private:
  KeyAction typing_key(PhysicalKey key, KeyModifiers modifiers, char32_t layout_character);
  KeyAction keypad_key(PhysicalKey key, KeyModifiers modifiers);

  bool text_expected_ = false;
  std::uint8_t text_scan_code_ = 0;
  bool alt_code_active_ = false;
  int alt_code_ = 0;
};

}  // namespace pc::pixels
