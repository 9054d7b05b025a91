/*
 * Asks the start-up questions one below another and gathers the answers into a SendSettings. Each
 * question writes its prompt, waits on the keyboard and returns only an acceptable answer, so
 * ask_settings checks nothing afterwards. Escape at any question throws Escaped, which
 * ask_settings turns into nullopt, so half-answered settings never reach the caller.
 */
#include "senddrill/drill/startup.h"

#include <string>

namespace senddrill {
namespace {

constexpr int kBannerRow = 1;
constexpr int kFirstQuestionRow = 5;

// Thrown to leave whichever question is waiting; it is caught in ask_settings and goes no further.
struct Escaped {};

// A number typed at `row` after `question`: digits, Backspace, Enter (an empty line is the
// default); a number outside `low` to `high` is cleared for another try.
int ask_number(Console& console, int row, const std::string& question, int low, int high,
               int fallback) {
  const std::string prompt = question + " [" + std::to_string(fallback) + "] - ";
  console.write(row, 0, prompt, colour::kText);
  const int column = static_cast<int>(prompt.size());
  std::string typed;
  for (;;) {
    // The padding wipes digits taken back by Backspace or a refused number. At most 5 digits are
    // accepted, so the count of blanks stays at 1 or more and cannot wrap round.
    console.write(row, column, typed + std::string(6 - typed.size(), ' '), colour::kAsked);
    console.place_cursor(row, column + static_cast<int>(typed.size()));
    const pc::Keystroke key = console.read_key();
    if (key.character == 27) throw Escaped{};
    if (key.character == '\r') {
      if (typed.empty()) return fallback;
      // Only digits get this far, and 99999 is the largest number they make, so stoi has nothing
      // to throw on.
      const int value = std::stoi(typed);
      if (value >= low && value <= high) return value;
      // With limits 5 to 40, "45" ends here: the field is redrawn blank, and Enter would now take
      // the default.
      typed.clear();
    } else if (key.character == '\b') {
      if (!typed.empty()) typed.pop_back();
    } else if (key.character >= '0' && key.character <= '9' && typed.size() < 5) {
      typed += static_cast<char>(key.character);
    }
  }
}

// Unlike ask_number, this answers on the first Y or N without waiting for Enter; keys other than
// those, Enter and Escape are ignored.
bool ask_yes(Console& console, int row, const std::string& question, bool fallback) {
  const std::string prompt = question + " (Y/N) [" + (fallback ? "Y" : "N") + "] - ";
  console.write(row, 0, prompt, colour::kText);
  console.place_cursor(row, static_cast<int>(prompt.size()));
  for (;;) {
    const pc::Keystroke key = console.read_key();
    if (key.character == 27) throw Escaped{};
    if (key.character == '\r') return fallback;
    if (key.character == 'y' || key.character == 'Y') return true;
    if (key.character == 'n' || key.character == 'N') return false;
  }
}

void banner(Console& console) {
  console.clear_screen();
  console.write(kBannerRow, 23, "* * * * *   SENDDRILL   * * * * *", colour::kHeading);
  console.write(kBannerRow + 2, 10,
                "Sending practice: your keying sounded, read and timed as you send.",
                colour::kText);
}

}  // namespace

std::optional<SendSettings> ask_settings(Console& console, const SendSettings& defaults) {
  // Work on a copy, so that whatever is not asked, such as the key places, carries over from the
  // defaults.
  SendSettings s = defaults;
  banner(console);
  try {
    // The questions fall on rows 5, 7, 12 and 17, then 19 and 21 for groups; a menu line added
    // above moves the later ones down.
    int row = kFirstQuestionRow;
    s.wpm = ask_number(console, row, "Words per minute (5-40)", 5, 40, s.wpm);
    row += 2;
    s.frequency =
        ask_number(console, row, "Tone frequency in Hz (300-1200)", 300, 1200, s.frequency);
    row += 2;
    console.write(row++, 0, "Key:  1 = straight key, " + s.keys.straight_name, colour::kHeading);
    console.write(row++, 0,
                  "      2 = iambic paddles mode A, " + s.keys.dot_name + " dot, " +
                      s.keys.dash_name + " dash",
                  colour::kHeading);
    console.write(row++, 0, "      3 = iambic paddles mode B", colour::kHeading);
    const int key = ask_number(console, row, "Key (1-3)", 1, 3, static_cast<int>(s.key) + 1);
    // The menu counts from 1 and the enum from 0, in the same order: answer 2 becomes iambic_a.
    // Reordering KeyKind would change what the answers mean; Material below works the same way.
    s.key = static_cast<KeyKind>(key - 1);
    row += 2;
    console.write(row++, 0, "Send: 1 = groups in the teaching order", colour::kHeading);
    console.write(row++, 0, "      2 = your weakest characters", colour::kHeading);
    console.write(row++, 0, "      3 = free sending (read only)", colour::kHeading);
    const int material =
        ask_number(console, row, "Send (1-3)", 1, 3, static_cast<int>(s.material) + 1);
    s.material = static_cast<Material>(material - 1);
    row += 2;
    if (s.material == Material::groups) {
      s.group = ask_number(console, row, "Group (1-8)", 1, 8, s.group);
      row += 2;
      s.previous_groups = ask_yes(console, row, "With the groups before it", s.previous_groups);
    }
  } catch (const Escaped&) {
    return std::nullopt;
  }
  return s;
}

}  // namespace senddrill
