/*
 * Merges three sources into one stream of key texts, in a fixed order: the break flag, the rest of
 * a function key's text, then the machine's next keystroke. A function key with a text starts a
 * delivery, whose remaining characters come out on later reads. wait_for_key() repeats the same
 * read between sleeps.
 */
#include "copydrill/console/input/key_reader.h"

namespace copydrill {

KeyReader::KeyReader(pc::Machine& machine, BreakFlag& break_flag, FunctionKeys& function_keys)
    : machine_(machine), break_flag_(break_flag), function_keys_(function_keys) {}

Text KeyReader::read_key_nowait() {
  if (break_flag_.take()) return Text(1, '\x03');
  if (const auto pending = function_keys_.take_pending()) {
    return Text(1, static_cast<char>(*pending));
  }
  const std::optional<pc::Keystroke> key = machine_.poll_key();
  if (!key) return {};
  if (key->character != 0) return Text(1, static_cast<char>(key->character));
  if (key->scan_code >= pc::scan::kF1 && key->scan_code <= pc::scan::kF10 &&
      function_keys_.start_delivery(key->scan_code - pc::scan::kF1 + 1)) {
    // A true result from start_delivery() means that a first character is pending. Without a text,
    // F1 goes on to be reported as 0 and its scan code.
    return Text(1, static_cast<char>(*function_keys_.take_pending()));
  }
  Text text(2, '\0');
  text[1] = static_cast<char>(key->scan_code);
  return text;
}

Text KeyReader::wait_for_key() {
  for (;;) {
    Text key = read_key_nowait();
    if (!key.empty()) return key;
    // A Ctrl-Break wakes the wait too, to find the break flag set.
    machine_.wait_key_until(pc::kForever);
  }
}

}  // namespace copydrill
