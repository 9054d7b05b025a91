/*
 * Reads a key script character by character and passes each key, key change or break to a sink,
 * stamped with the time the waits have added up to so far. feed may be called with pieces cut
 * anywhere, because the state, the name begun and the place in the text are kept between calls.
 * take collects a name in braces, finish_name acts on it, and refuse ends the reading with an
 * exception. finish has to come after the last piece; parse_key_script does all this for a whole
 * text.
 */
#include "pc/sim/key_script.h"

#include <array>
#include <cctype>
#include <charconv>
#include <optional>
#include <utility>

#include "pc/sim/duration.h"

namespace pc {
namespace {

struct NamedKey {
  std::string_view name;
  Keystroke key;
};

constexpr std::array<NamedKey, 19> kNamedKeys = {{
    {"enter", {13, scan::kEnter}},
    {"esc", {27, scan::kEscape}},
    {"tab", {9, scan::kTab}},
    {"backspace", {8, scan::kBackspace}},
    {"del", {0, scan::kDelete}},
    {"ins", {0, scan::kInsert}},
    {"home", {0, scan::kHome}},
    {"end", {0, scan::kEnd}},
    {"pgup", {0, scan::kPageUp}},
    {"pgdn", {0, scan::kPageDown}},
    {"left", {0, scan::kLeft}},
    {"right", {0, scan::kRight}},
    {"up", {0, scan::kUp}},
    {"down", {0, scan::kDown}},
    {"ctrl-left", {0, scan::kCtrlLeft}},
    {"ctrl-right", {0, scan::kCtrlRight}},
    {"ctrl-home", {0, scan::kCtrlHome}},
    {"ctrl-end", {0, scan::kCtrlEnd}},
    {"space", {' ', scan::kSpace}},
}};

// Keys by their place, for {down KEY} and {up KEY}: the make code, and what the key types.
struct PlacedKey {
  // For keys found outside the table this is a view of the caller's text, so it must not outlive
  // that text.
  std::string_view name;
  ScanKey place;
  std::optional<Keystroke> types;
};

constexpr std::array<PlacedKey, 15> kPlacedKeys = {{
    {"enter", {0x1C, false}, Keystroke{13, scan::kEnter}},
    {"esc", {0x01, false}, Keystroke{27, scan::kEscape}},
    {"tab", {0x0F, false}, Keystroke{9, scan::kTab}},
    {"backspace", {0x0E, false}, Keystroke{8, scan::kBackspace}},
    {"space", place::kSpace, Keystroke{' ', scan::kSpace}},
    {"del", {0x53, true}, Keystroke{0, scan::kDelete}},
    {"ins", {0x52, true}, Keystroke{0, scan::kInsert}},
    {"home", {0x47, true}, Keystroke{0, scan::kHome}},
    {"end", {0x4F, true}, Keystroke{0, scan::kEnd}},
    {"pgup", {0x49, true}, Keystroke{0, scan::kPageUp}},
    {"pgdn", {0x51, true}, Keystroke{0, scan::kPageDown}},
    {"left", {0x4B, true}, Keystroke{0, scan::kLeft}},
    {"right", {0x4D, true}, Keystroke{0, scan::kRight}},
    {"up", {0x48, true}, Keystroke{0, scan::kUp}},
    {"down", {0x50, true}, Keystroke{0, scan::kDown}},
}};

// The key {down KEY} names (KEY as written), if there is one.
std::optional<PlacedKey> placed_key(std::string_view written, std::string_view lowered) {
  // A single character is looked up as written, with its case kept. Coming first, this also makes
  // "f" the letter and not the start of a function key.
  if (written.size() == 1 && printable_scan_code(written[0]) != 0) {
    return PlacedKey{written, {printable_scan_code(written[0]), false}, printable_key(written[0])};
  }
  for (const PlacedKey& key : kPlacedKeys) {
    if (key.name == lowered) return key;
  }
  // The keys that type nothing on their own.
  if (const auto place = key_place_named(lowered)) return PlacedKey{written, *place, std::nullopt};
  if (lowered.size() >= 2 && lowered.size() <= 3 && lowered[0] == 'f') {
    int n = 0;
    const auto [end, error] =
        std::from_chars(lowered.data() + 1, lowered.data() + lowered.size(), n);
    if (error == std::errc{} && end == lowered.data() + lowered.size() && n >= 1 && n <= 12) {
      // Two runs of codes: 1 to 10 map to 0x3B to 0x44, and 11 and 12 to 0x57 and 0x58.
      const auto code = static_cast<std::uint8_t>(n <= 10 ? 0x3B + n - 1 : 0x57 + n - 11);
      return PlacedKey{written, {code, false}, function_key(n)};
    }
  }
  return std::nullopt;
}

std::string lower(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

// Expects a lowered name and matches it whole: "alt-" and "ctrl-" names outside the table must
// have exactly one character after the prefix.
std::optional<Keystroke> key_by_name(const std::string& name) {
  for (const NamedKey& named : kNamedKeys) {
    if (named.name == name) return named.key;
  }
  auto number_after = [&](std::string_view prefix) -> std::optional<int> {
    if (!name.starts_with(prefix)) return std::nullopt;
    int n = 0;
    const char* first = name.data() + prefix.size();
    const char* last = name.data() + name.size();
    auto [end, error] = std::from_chars(first, last, n);
    // The number must run to the end of the name, so "f1x" is refused; "f13" parses here and fails
    // the range check below.
    if (error != std::errc{} || end != last || first == last) return std::nullopt;
    return n;
  };
  if (const auto n = number_after("f"); n && *n >= 1 && *n <= 12) return function_key(*n);
  if (name.size() == 5 && name.starts_with("alt-")) {
    const char c = name[4];
    if (c >= 'a' && c <= 'z') return alt_letter_key(c);
    if (c >= '0' && c <= '9') return alt_digit_key(c - '0');
  }
  if (name.size() == 6 && name.starts_with("ctrl-") && name[5] >= 'a' && name[5] <= 'z') {
    return ctrl_letter_key(name[5]);
  }
  return std::nullopt;
}

// Longer than any name or wait may be written ({wait 123456789.123456ms} has 23): a name
// that passes it is refused there, without looking further for its '}'.
constexpr std::size_t kLongestName = 32;

constexpr std::string_view kNotPrintable =
    "only printable ASCII characters type themselves; name other keys in braces";

bool printable(char c) {
  const auto byte = static_cast<unsigned char>(c);
  return byte >= 0x20 && byte <= 0x7E;
}

}  // namespace

KeyScriptReader::KeyScriptReader(const KeyScriptOptions& options, KeyScriptSink sink)
    : options_(options), sink_(std::move(sink)) {}

// Throws and so never returns. Callers count on that: finish_name reads *duration right after its
// check.
void KeyScriptReader::refuse(const Place& at, std::string_view what) {
  throw KeyScriptError(at.position, at.line, at.column,
                       "at position " + std::to_string(at.position) + ": " + std::string(what));
}

void KeyScriptReader::add(
    const Place& at, const std::variant<Keystroke, KeyScript::CtrlBreak, KeyScript::Change>& input,
    bool counted) {
  if (counted && ++keys_ > kMaxScriptKeys) {
    refuse(at,
           "more than " + std::to_string(kMaxScriptKeys) + " keys (the most one script may type)");
  }
  sink_({time_, input});
}

void KeyScriptReader::feed(std::string_view piece) {
  for (const char c : piece) {
    // here_ moves on only after take, so a refusal names the place of the character itself.
    take(c);
    ++here_.position;
    if (c == '\n') {
      ++here_.line;
      here_.column = 1;
    } else {
      ++here_.column;
    }
  }
}

void KeyScriptReader::take(char c) {
  switch (state_) {
    case State::carriage_return:
      // A carriage return is let through only as the first half of a CR LF pair; otherwise the
      // error points back at it.
      if (c != '\n') refuse(pending_, kNotPrintable);
      state_ = State::ground;
      return;
    case State::brace:
      if (c == '{') {
        state_ = State::ground;
        add(pending_, printable_key('{'));
        return;
      }
      // The character after '{' already belongs to the name, so it falls through. "{}" yields an
      // empty name, which finish_name refuses.
      state_ = State::name;
      name_.clear();
      [[fallthrough]];
    case State::name:
      if (c == '}') {
        state_ = State::ground;
        finish_name(false);
      } else if (!printable(c) || name_.size() == kLongestName) {
        finish_name(true);  // no key has that name, whatever follows
      } else {
        name_ += c;
      }
      return;
    case State::ground:
      break;
  }
  if (options_.skip_line_breaks && (c == '\n' || c == '\r')) {
    if (c == '\r') {
      state_ = State::carriage_return;
      pending_ = here_;
    }
    return;
  }
  if (c == '{') {
    state_ = State::brace;
    pending_ = here_;
    return;
  }
  // Without skip_line_breaks, line breaks end up here. A lone '}' is printable and types itself.
  if (!printable(c)) {
    refuse(here_, kNotPrintable);
  }
  add(here_, printable_key(c));
}

// name_ keeps its case for messages and for single characters, while the lowered copy is matched
// against names, so {ENTER} equals {enter}.
void KeyScriptReader::finish_name(bool cut_short) {
  const std::string written = "{" + name_ + (cut_short ? "..." : "}");
  const std::string name = lower(name_) + (cut_short ? "..." : "");
  if (name.starts_with("wait ")) {
    const auto duration = parse_duration(std::string_view(name).substr(5), DurationUnits::seconds);
    if (!duration) {
      refuse(pending_, "bad wait '" + written + "' (write it as {wait 500ms} or {wait 2s})");
    }
    // Subtracting keeps the sum from overflowing; a wait that reaches the limit exactly is
    // accepted.
    if (*duration > options_.time_limit - time_) {
      refuse(pending_, "the waits add up to more than the run's time limit of " +
                           format_duration(options_.time_limit));
    }
    time_ += *duration;
  } else if (key_change(name)) {
  } else if (name == "ctrl-break") {
    add(pending_, KeyScript::CtrlBreak{});
  } else if (const auto key = key_by_name(name)) {
    add(pending_, *key);
  } else {
    refuse(pending_, "unknown key '" + written + "'");
  }
}

// Handles "down KEY" and "up KEY" and adds the items itself. False means the name is of another
// kind: plain "up" and "down" lack the space and remain the arrow keys.
bool KeyScriptReader::key_change(const std::string& name) {
  const bool pressed = name.starts_with("down ");
  if (!pressed && !name.starts_with("up ")) return false;
  const std::size_t skip = pressed ? 5 : 3;
  const std::string written = "{" + name_ + "}";
  const auto key =
      placed_key(std::string_view(name_).substr(skip), std::string_view(name).substr(skip));
  if (!key) {
    refuse(pending_, "unknown key in '" + written +
                         "' (a printable character, a key named as {Enter} is, Space, LCtrl, "
                         "RCtrl, LShift, RShift, LAlt or RAlt)");
  }
  add(pending_, KeyScript::Change{key->place, pressed});
  // The press comes first and then what it types, uncounted, so {down a} is one key toward the
  // limit. A release types nothing.
  if (pressed && key->types) add(pending_, *key->types, false);
  return true;
}

// An open brace or a carriage return still waiting for its line feed can be judged only once the
// text has ended. The time returned includes waits after the last key.
Nanoseconds KeyScriptReader::finish() {
  if (state_ == State::brace || state_ == State::name) {
    refuse(pending_, "'{' without a closing '}'");
  }
  if (state_ == State::carriage_return) {
    refuse(pending_, kNotPrintable);
  }
  return time_;
}

// A refusal leaves by exception, so no half-read script is returned.
KeyScript parse_key_script(std::string_view text, const KeyScriptOptions& options) {
  KeyScript script;
  KeyScriptReader reader(options,
                         [&script](const KeyScript::Item& item) { script.items.push_back(item); });
  reader.feed(text);
  script.end_time = reader.finish();
  return script;
}

}  // namespace pc
