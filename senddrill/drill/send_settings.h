#pragma once

#include <string>

#include "pc/keyboard.h"

namespace senddrill {

enum class KeyKind { straight, iambic_a, iambic_b };
enum class Material { groups, weakest, free };

// The keys the learner keys with, and their names as the screens show them.
struct KeyPlaces {
  pc::ScanKey straight = pc::place::kSpace;
  pc::ScanKey dot = pc::place::kLeftCtrl;
  pc::ScanKey dash = pc::place::kRightCtrl;
  std::string straight_name = "Space";
  std::string dot_name = "LCtrl";
  std::string dash_name = "RCtrl";
};

// The straight key named as --straight-key gives it, and the paddles as --paddles does
// ("DOT,DASH"): Space, LCtrl, RCtrl, LShift, RShift, LAlt, RAlt or a printable character's key.
// A name it does not know throws std::invalid_argument with the line to say.
void set_straight_key(KeyPlaces& keys, const std::string& name);
void set_paddles(KeyPlaces& keys, const std::string& names);

// What the learner chose at the start.
struct SendSettings {
  int wpm = 20;  // the sidetone's and the keyer's speed, and the ideal the timing is shown against
  int frequency = 700;  // Hz
  KeyKind key = KeyKind::straight;
  Material material = Material::groups;
  int group = 1;  // 1 to 8, for the groups
  bool previous_groups = false;
  KeyPlaces keys;
};

// "straight key", "paddles, mode A", "paddles, mode B".
std::string key_text(KeyKind key);

}  // namespace senddrill
