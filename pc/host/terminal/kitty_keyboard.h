#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "pc/keyboard.h"

namespace pc::host {

// The kitty keyboard protocol, which kitty, foot and WezTerm speak: asked for, a terminal
// reports every key's press, repeat and release as an escape sequence, modifiers alone too, and
// tells the left Ctrl from the right one. Its modes are a stack of the terminal's (one for each
// screen): the session pushes its flags and pops them again at every way out.
namespace kitty_keyboard {

// Disambiguated codes, event types, the base layout key (the key's place), every key as a code
// and the text it types.
inline constexpr int kFlags = 1 | 2 | 4 | 8 | 16;
// "Which flags are set?": a terminal that speaks the protocol answers "CSI ? flags u" before
// its device attributes; one that does not answers only those.
inline constexpr std::string_view kQuery = "\x1b[?u";
inline constexpr std::string_view kPush = "\x1b[>31u";
inline constexpr std::string_view kPop = "\x1b[<u";

// The answer to the query, "[?0u" (after the Esc): the flags set; none for another sequence.
std::optional<int> flags_answer(std::string_view sequence);

// One key event as the protocol reports it, "[97;;97u", "[57442;5:3u", "[1;1:3A" (after the
// Esc): whether the key went down, repeated or came up, its place on the PC keyboard (code 0
// where it has none: a media key, Super), and the bytes the same key sends without the
// protocol, as xterm would (empty for a release and for keys that type nothing: modifiers,
// locks), which is how the keys the programs know are read exactly as before.
struct KeyReport {
  enum class Event { press, repeat, release };
  Event event = Event::press;
  ScanKey place;
  std::string legacy;
};
std::optional<KeyReport> key_report(std::string_view sequence);

}  // namespace kitty_keyboard
}  // namespace pc::host
