#pragma once

#include <SDL.h>

#include <vector>

#include "pc/pixels/physical_key_mapper.h"

namespace pc::host {

// SDL's keyboard events as the PC's keys: SDL scancodes are the physical places the mapper
// knows, SDL keycodes the characters of the user's layout, text input the typed characters.
class SdlKeyInput {
 public:
  // Appends what one event means (nothing for events that are not keys).
  void handle(const SDL_Event& event, std::vector<pixels::KeyAction>& out);

  static pixels::KeyModifiers modifiers_of(Uint16 sdl_modifiers);

 private:
  pixels::PhysicalKeyMapper mapper_;
};

}  // namespace pc::host
