#pragma once

#include <string>

namespace senddrill {

enum class KeyKind { straight, iambic_a, iambic_b };
enum class Material { groups, weakest, free };

// What the learner chose at the start.
struct SendSettings {
  int wpm = 20;  // the sidetone's and the keyer's speed, and the ideal the timing is shown against
  int frequency = 700;  // Hz
  KeyKind key = KeyKind::straight;
  Material material = Material::groups;
  int group = 1;  // 1 to 8, for the groups
  bool previous_groups = false;
};

// "straight key", "paddles, mode A", "paddles, mode B".
std::string key_text(KeyKind key);

}  // namespace senddrill
