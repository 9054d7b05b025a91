#pragma once

#include <atomic>
#include <cstdint>
#include <optional>
#include <string_view>

#include "pc/keyboard.h"
#include "pc/keystroke.h"
#include "pc/machine.h"

namespace senddrill {

inline constexpr int kScreenRows = 25;
inline constexpr int kScreenColumns = 80;

// The suite's colours, as the copying drill uses them: grey text, blue for the keys' help and
// the headings, cyan for the rating, yellow for what is asked; green and red for what was read
// right and wrong, dark grey for the ideal the learner's timing is drawn against.
namespace colour {
inline constexpr std::uint8_t kText = 0x07;
inline constexpr std::uint8_t kHeading = 0x09;
inline constexpr std::uint8_t kRating = 0x03;
inline constexpr std::uint8_t kAsked = 0x0E;
inline constexpr std::uint8_t kRight = 0x0A;
inline constexpr std::uint8_t kWrong = 0x0C;
inline constexpr std::uint8_t kIdeal = 0x08;
inline constexpr std::uint8_t kFigures = 0x0F;
}  // namespace colour

// Thrown out of the console's waits when a Ctrl-Break was pressed: the program ends.
struct BreakPressed {};

// The sending drill's services on the machine: the 80 x 25 text screen written cell by cell in
// colours, the keys typed and every key's press and release, the sidetone on the speaker, and
// the clock.
class Console {
 public:
  explicit Console(pc::Machine& machine);
  Console(const Console&) = delete;
  Console& operator=(const Console&) = delete;

  // --- Screen (text is code page 437) ---
  void clear_screen();
  void clear_rows(int first, int last);
  void write(int row, int column, std::string_view text, std::uint8_t attribute);
  void place_cursor(int row, int column);
  void hide_cursor();

  // --- Keys ---
  // A key typed, if one is waiting; never waits.
  std::optional<pc::Keystroke> poll_key();
  // Waits for a key typed.
  pc::Keystroke read_key();
  // A key's press or release, if one came; never waits.
  std::optional<pc::KeyChange> poll_change();
  // Waits until a key is typed, pressed or let go, or until `deadline`.
  void wait_until(pc::Nanoseconds deadline);
  // Whether the front end reports releases (the window, the page, a key script).
  bool reports_releases() const;

  // --- Sidetone ---
  // The speaker on at `frequency` Hz, or off, from now (the time the wait that saw the key
  // ended at, which is the key's own).
  void tone_on(int frequency);
  void tone_off();

  // --- Clock ---
  pc::Nanoseconds now() const;
  void sleep_until(pc::Nanoseconds deadline);
  pc::TimeOfDay time_of_day() const;

 private:
  void check_break();

  pc::Machine& machine_;
  std::atomic<bool> break_pressed_{false};
  bool tone_ = false;
  pc::InstalledHandler break_routine_;  // last: goes first, while the rest is still there
};

}  // namespace senddrill
