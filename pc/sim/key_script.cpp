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

std::string lower(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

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

[[noreturn]] void refuse_at(std::size_t position, std::string_view what) {
  throw KeyScriptError(position,
                       "at position " + std::to_string(position) + ": " + std::string(what));
}

}  // namespace

KeyScript parse_key_script(std::string_view text, const KeyScriptOptions& options) {
  KeyScript script;
  Nanoseconds time = 0;
  std::size_t i = 0;
  while (i < text.size()) {
    const char c = text[i];
    if (options.skip_line_breaks && (c == '\n' || (c == '\r' && text.substr(i, 2) == "\r\n"))) {
      i += c == '\n' ? 1 : 2;
      continue;
    }
    if (c == '{' && i + 1 < text.size() && text[i + 1] == '{') {
      script.items.push_back({time, printable_key('{')});
      i += 2;
      continue;
    }
    if (c == '{') {
      const std::size_t close = text.find('}', i);
      if (close == std::string_view::npos) refuse_at(i, "'{' without a closing '}'");
      const std::string name = lower(text.substr(i + 1, close - i - 1));
      if (name.starts_with("wait ")) {
        const auto duration =
            parse_duration(std::string_view(name).substr(5), DurationUnits::seconds);
        if (!duration) {
          refuse_at(i, "bad wait '" + std::string(text.substr(i, close - i + 1)) +
                           "' (write it as {wait 500ms} or {wait 2s})");
        }
        if (*duration > options.time_limit - time) {
          refuse_at(i, "the waits add up to more than the run's time limit of " +
                           format_duration(options.time_limit));
        }
        time += *duration;
      } else if (name == "ctrl-break") {
        script.items.push_back({time, KeyScript::CtrlBreak{}});
      } else if (const auto key = key_by_name(name)) {
        script.items.push_back({time, *key});
      } else {
        refuse_at(i, "unknown key '" + std::string(text.substr(i, close - i + 1)) + "'");
      }
      i = close + 1;
      continue;
    }
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte > 0x7E) {
      refuse_at(i, "only printable ASCII characters type themselves; name other keys in braces");
    }
    script.items.push_back({time, printable_key(c)});
    ++i;
  }
  script.end_time = time;
  return script;
}

}  // namespace pc
