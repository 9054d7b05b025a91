/*
 * Turns SDL keyboard events into key actions appended to the caller's list. A key event can give
 * two kinds of action: the change at the key's physical place, and what the mapper makes of the
 * key. Characters arrive in separate text events, and mapper_ carries what it needs from one event
 * to the next, so events must come in the order SDL sent them.
 */
#include "pc/host/window/sdl_key_input.h"

#include <string_view>

#include "pc/pixels/physical_key.h"
#include "pc/utf8.h"

namespace pc::host {
namespace {

// Decodes UTF-8 text into characters, skipping malformed bytes.
std::vector<char32_t> characters_of(std::string_view text) {
  std::vector<char32_t> out;
  // The loop has no step of its own: next_utf8 moves `at` on, past malformed bytes too.
  for (std::size_t at = 0; at < text.size();) {
    if (const auto c = next_utf8(text, at)) out.push_back(*c);
  }
  return out;
}

}  // namespace

pixels::KeyModifiers SdlKeyInput::modifiers_of(Uint16 m) {
  pixels::KeyModifiers modifiers;
  modifiers.shift = (m & KMOD_SHIFT) != 0;
  modifiers.ctrl = (m & KMOD_CTRL) != 0;
  modifiers.alt = (m & KMOD_ALT) != 0;
  modifiers.alt_graph = (m & KMOD_MODE) != 0;
  modifiers.num_lock = (m & KMOD_NUM) != 0;
  return modifiers;
}

void SdlKeyInput::handle(const SDL_Event& event, std::vector<pixels::KeyAction>& out) {
  switch (event.type) {
    case SDL_KEYDOWN: {
      const SDL_Keysym& keysym = event.key.keysym;
      // The make code comes first, then what the key types, as the PC's keyboard has them.
      const auto key = static_cast<pixels::PhysicalKey>(keysym.scancode);
      // Code 0 means the PC's keyboard has no such place. Held-down repeats are left out here but
      // still reach the mapper below, so they can type.
      if (const ScanKey place = pixels::pc_scan_key(key);
          place.code != 0 && event.key.repeat == 0) {
        out.push_back({pixels::KeyAction::Kind::pressed, {}, place});
      }
      // Keycodes of character keys are the character itself.
      const char32_t layout_character =
          (keysym.sym & SDLK_SCANCODE_MASK) == 0 ? static_cast<char32_t>(keysym.sym) : 0;
      const pixels::KeyAction action =
          mapper_.key_down(key, modifiers_of(keysym.mod), layout_character);
      // With text_follows the character comes in a later SDL_TEXTINPUT event; adding the action
      // here as well would put an empty entry in the list.
      if (action.kind != pixels::KeyAction::Kind::none &&
          action.kind != pixels::KeyAction::Kind::text_follows) {
        out.push_back(action);
      }
      break;
    }
    case SDL_KEYUP: {
      const auto key = static_cast<pixels::PhysicalKey>(event.key.keysym.scancode);
      const pixels::KeyAction action = mapper_.key_up(key);
      if (action.kind != pixels::KeyAction::Kind::none) out.push_back(action);
      if (const ScanKey place = pixels::pc_scan_key(key); place.code != 0) {
        out.push_back({pixels::KeyAction::Kind::released, {}, place});
      }
      break;
    }
    case SDL_TEXTINPUT:
      for (const char32_t c : characters_of(event.text.text)) {
        // The keystroke takes its scan code from the key that went down before: after A is
        // pressed, the text "z" gives 'z' with 0x1E.
        if (const auto key = mapper_.text(c))
          out.push_back({pixels::KeyAction::Kind::key, *key, {}});
      }
      break;
    default:
      break;
  }
}

}  // namespace pc::host
