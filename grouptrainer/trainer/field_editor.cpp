#include "grouptrainer/trainer/field_editor.h"

namespace grouptrainer {
namespace {

constexpr std::uint8_t kBackspace = '\b';
constexpr std::uint8_t kEnter = '\r';
constexpr std::uint8_t kDelete = 127;  // what many terminals send for Backspace

}  // namespace

std::string read_field(Console& console) {
  const CursorPosition start = console.get_cursor();
  std::string reply;
  for (;;) {
    const std::uint8_t code = console.read_key();
    if (code == 0) {
      console.read_key();  // the scan code of a function or Alt-key: not part of a reply
      continue;
    }
    if (code == kEnter) break;
    if (code == kBackspace || code == kDelete) {
      if (!reply.empty()) {
        reply.pop_back();
        console.put_string("\b \b");
      }
      continue;
    }
    // The echo of a key past the buffer would stay on the screen.
    if (reply.size() >= kReplyCapacity) continue;
    reply += static_cast<char>(code);
    console.put_char(code);
  }
  console.set_cursor(start);
  return reply;
}

}  // namespace grouptrainer
