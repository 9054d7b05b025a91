#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "grouptrainer/console/console.h"

namespace grouptrainer {

inline constexpr std::int16_t kStatusRow = 24;
inline constexpr std::int16_t kHelpFirstRow = 5;
// Room for a typed line at the start-up questions and the help screen: with the longest of
// their texts it still ends on the row it started on.
inline constexpr std::size_t kLineCapacity = 40;

struct StatusValues {
  std::int16_t wpm_rate = 0;
  std::int16_t char_rate = 0;
  std::int16_t group = 0;        // 0 to 7, shown as 1 to 8
  bool previous_groups = false;  // shown as 0 or 1
};

// Row 24 blanked and the status text written there; the cursor is put back where it was.
void show_status(Console& console, const StatusValues& values);

// The help screen from row 5 with "Press -ENTER- to continue..." on row 24. Returns after Enter
// with the screen blank and the cursor at row 0, column 0.
void show_help(Console& console);

// A start-up question: writes `question` (which begins with its own two newlines) at the cursor
// and reads a number into `value` (kept when the line holds none or one out of range); says
// which it was.
TypedNumber::Kind ask_number(Console& console, std::string_view question, std::int16_t& value);

// Takes a start-up question back: the cursor returns to `before`, where the question was
// written, and the row the question stood on is blanked.
void take_back_question(Console& console, CursorPosition before);

// The row-24 prompt: row 24 blanked, `prompt` written with its %d filled with `value`, and the
// reply read with the field editor.
std::string change_setting(Console& console, std::string_view prompt, std::int16_t value);

}  // namespace grouptrainer
