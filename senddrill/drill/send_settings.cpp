/*
 * Turns key names from the command line into key places, and a KeyKind into the words for it. Both
 * setters look names up through key_named, which throws with the option's name in the message.
 */
#include "senddrill/drill/send_settings.h"

#include <stdexcept>

namespace senddrill {
namespace {

constexpr const char* kKeyNames = "Space, LCtrl, RCtrl, LShift, RShift, LAlt, RAlt or a character";

pc::ScanKey key_named(const std::string& option, const std::string& name) {
  const std::optional<pc::ScanKey> key = pc::key_place_named(name);
  if (!key) {
    throw std::invalid_argument(option + " takes " + kKeyNames + ", not '" + name + "'");
  }
  return *key;
}

}  // namespace

void set_straight_key(KeyPlaces& keys, const std::string& name) {
  keys.straight = key_named("--straight-key", name);
  keys.straight_name = name;
}

void set_paddles(KeyPlaces& keys, const std::string& names) {
  // The search starts at the second character so that a comma can itself be the dot key's name:
  // ",,A" splits into "," and "A".
  const std::size_t comma = names.find(',', 1);
  if (comma == std::string::npos) {
    throw std::invalid_argument("--paddles takes DOT,DASH, not '" + names + "'");
  }
  const std::string dot = names.substr(0, comma);
  const std::string dash = names.substr(comma + 1);
  keys.dot = key_named("--paddles", dot);
  keys.dash = key_named("--paddles", dash);
  // Places are compared, not names, so two spellings of one key are refused as well.
  if (keys.dot == keys.dash) {
    throw std::invalid_argument("--paddles takes two keys, not '" + names + "'");
  }
  keys.dot_name = dot;
  keys.dash_name = dash;
}

std::string key_text(KeyKind key) {
  switch (key) {
    case KeyKind::straight:
      return "straight key";
    case KeyKind::iambic_a:
      return "paddles, mode A";
    case KeyKind::iambic_b:
      return "paddles, mode B";
  }
  return {};
}

}  // namespace senddrill
