#include "pc/host/window/sdl_key_input.h"

#include <string_view>

#include "pc/utf8.h"

namespace pc::host {
namespace {

// Decodes UTF-8 text into characters, skipping malformed bytes.
std::vector<char32_t> characters_of(std::string_view text) {
  std::vector<char32_t> out;
  for (std::size_t at = 0; at < text.size();) {
    if (const auto c = next_utf8(text, at)) out.push_back(*c);
  }
  return out;
}

}  // namespace

KeyModifiers SdlKeyInput::modifiers_of(Uint16 m) {
  KeyModifiers modifiers;
  modifiers.shift = (m & KMOD_SHIFT) != 0;
  modifiers.ctrl = (m & KMOD_CTRL) != 0;
  modifiers.alt = (m & KMOD_ALT) != 0;
  modifiers.alt_graph = (m & KMOD_MODE) != 0;
  modifiers.num_lock = (m & KMOD_NUM) != 0;
  return modifiers;
}

void SdlKeyInput::handle(const SDL_Event& event, std::vector<KeyAction>& out) {
  switch (event.type) {
    case SDL_KEYDOWN: {
      const SDL_Keysym& keysym = event.key.keysym;
      // Keycodes of character keys are the character itself.
      const char32_t layout_character =
          (keysym.sym & SDLK_SCANCODE_MASK) == 0 ? static_cast<char32_t>(keysym.sym) : 0;
      const KeyAction action = mapper_.key_down(static_cast<PhysicalKey>(keysym.scancode),
                                                modifiers_of(keysym.mod), layout_character);
      if (action.kind != KeyAction::Kind::none && action.kind != KeyAction::Kind::text_follows) {
        out.push_back(action);
      }
      break;
    }
    case SDL_KEYUP: {
      const KeyAction action = mapper_.key_up(static_cast<PhysicalKey>(event.key.keysym.scancode));
      if (action.kind != KeyAction::Kind::none) out.push_back(action);
      break;
    }
    case SDL_TEXTINPUT:
      for (const char32_t c : characters_of(event.text.text)) {
        if (const auto key = mapper_.text(c)) out.push_back({KeyAction::Kind::key, *key});
      }
      break;
    default:
      break;
  }
}

}  // namespace pc::host
