#include "grouptrainer/trainer/screens.h"

#include "grouptrainer/trainer/field_editor.h"
#include "grouptrainer/trainer/screen_texts.h"

namespace grouptrainer {

void show_status(Console& console, const StatusValues& values) {
  const CursorPosition saved = console.get_cursor();
  console.set_cursor(STATUS_ROW, 0);
  console.clear_to_eol();
  console.print_formatted(
      STATUS_TEXT, {values.wpm_rate, values.char_rate, static_cast<std::int16_t>(values.group + 1),
                    values.previous_groups});
  console.set_cursor(saved);
}

void show_help(Console& console) {
  console.clear_screen();
  console.set_cursor(HELP_FIRST_ROW, 0);
  for (const std::string_view line : HELP_LINES) {
    console.put_string(line);
    console.put_char('\n');
  }
  console.set_cursor(STATUS_ROW, 0);
  console.put_string(PRESS_ENTER_TEXT);
  console.read_line(LINE_CAPACITY);  // what was typed before Enter is thrown away
  console.clear_screen();
  console.set_cursor(0, 0);
}

TypedNumber::Kind ask_number(Console& console, std::string_view question, std::int16_t& value) {
  console.put_string(question);
  return console.scan_int(value, LINE_CAPACITY);
}

void take_back_question(Console& console, CursorPosition before) {
  // The question's two newlines put it two rows below where it was written.
  console.set_cursor(static_cast<std::int16_t>(before.row + 2), 0);
  console.clear_to_eol();
  console.set_cursor(before);
}

std::string change_setting(Console& console, std::string_view prompt, std::int16_t value) {
  console.set_cursor(STATUS_ROW, 0);
  console.clear_to_eol();
  console.print_formatted(prompt, {value});
  return read_field(console);
}

}  // namespace grouptrainer
