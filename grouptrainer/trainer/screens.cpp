/*
 * Draws the trainer's status line, help screen and questions by moving the console's cursor,
 * blanking a row and writing a text over it. Row 24 is shared by the status, the help screen's
 * last line and the setting prompts, so each blanks what was there before writing.
 */
#include "grouptrainer/trainer/screens.h"

#include "grouptrainer/trainer/field_editor.h"
#include "grouptrainer/trainer/screen_texts.h"

namespace grouptrainer {

void show_status(Console& console, const StatusValues& values) {
  const CursorPosition saved = console.get_cursor();
  console.set_cursor(kStatusRow, 0);
  console.clear_to_eol();
  // Group and flag print as two adjacent digits: group 3 without previous groups gives "40".
  console.print_formatted(
      kStatusText, {values.wpm_rate, values.char_rate, static_cast<std::int16_t>(values.group + 1),
                    static_cast<std::int16_t>(values.previous_groups ? 1 : 0)});
  console.set_cursor(saved);
}

void show_help(Console& console) {
  console.clear_screen();
  console.set_cursor(kHelpFirstRow, 0);
  for (const std::string_view line : kHelpLines) {
    console.put_string(line);
    console.put_char('\n');
  }
  console.set_cursor(kStatusRow, 0);
  console.put_string(kPressEnterText);
  console.read_line(kLineCapacity);  // what was typed before Enter is thrown away
  console.clear_screen();
  console.set_cursor(0, 0);
}

TypedNumber::Kind ask_number(Console& console, std::string_view question, std::int16_t& value) {
  console.put_string(question);
  return console.scan_int(value, kLineCapacity);
}

// `before` must be the cursor position from just before ask_number; a question asked at row 3
// stands on row 5.
void take_back_question(Console& console, CursorPosition before) {
  // The question's two newlines put it two rows below where it was written.
  console.set_cursor(static_cast<std::int16_t>(before.row + 2), 0);
  console.clear_to_eol();
  console.set_cursor(before);
}

std::string change_setting(Console& console, std::string_view prompt, std::int16_t value) {
  console.set_cursor(kStatusRow, 0);
  console.clear_to_eol();
  console.print_formatted(prompt, {value});
  // The reply field starts where the prompt left the cursor.
  return read_field(console);
}

}  // namespace grouptrainer
