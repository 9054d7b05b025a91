// copydrill for 1000 characters in virtual time, answered by a simulated user who listens to
// the speaker and answers at random: right (only once the character has been heard whole),
// wrong, F9 or F10, after random delays. Every tone and silence keeps its exact length, the
// heap does not grow, and the screen is valid and agrees with the user's own tally.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "copydrill/drill/copydrill_program.h"
#include "pc/port_event.h"
#include "pc/sim/sim_machine.h"
#include "tests/support/live_heap.h"
#include "tests/support/morse_timing.h"

namespace {

using pc::Nanoseconds;

constexpr double kTickNs = 2048.0 * 1e9 / 1193180.0;  // the tone player's fast tick

// Follows timer channel 2 and the speaker bits: the audible tones, their lengths against the
// round's dot and dash, and the pattern heard last.
class Ear : public pc::PortListener {
 public:
  void on_port_write(const pc::PortEvent& event) override {
    if (event.port == 0x43) {
      divisor_bytes_ = 0;
      return;
    }
    if (event.port == 0x42) {
      divisor_ = static_cast<std::uint16_t>(
          divisor_bytes_++ % 2 == 0 ? event.value : (divisor_ & 0xFF) | event.value << 8);
      if (divisor_bytes_ % 2 == 1) return;  // half a divisor: the timer waits for the rest
    } else if (event.port == 0x61) {
      speaker_on_ = (event.value & 3) == 3;
    } else {
      return;
    }
    // The tone player leaves the speaker on and sounds its rests above hearing.
    const bool on = speaker_on_ && divisor_ > 1193180 / 16000;
    if (on && !sounding) start(event.time);
    if (!on && sounding) stop(event.time);
  }
  void set_tempo(int tempo) {
    dot_ticks_ = 0x22200 / (tempo * 21);
    dash_ticks_ = 0x22200 / (tempo * 7);
    pattern.clear();
  }
  // The character last heard whole, by the international code, or 0 while one may go on.
  char heard(Nanoseconds now) const {
    if (sounding || pattern.empty() || now - last_end < 2 * dot_ns()) return 0;
    const std::string text = proof::text_of_patterns(pattern);
    return text.size() == 1 ? text[0] : '#';
  }
  Nanoseconds dot_ns() const { return static_cast<Nanoseconds>(dot_ticks_ * kTickNs); }

  bool sounding = false;
  Nanoseconds last_end = 0;
  std::string pattern;
  std::int64_t tones = 0;
  std::int64_t wrong_lengths = 0;

 private:
  static bool is_ticks(Nanoseconds length, int ticks) {
    return std::abs(static_cast<double>(length) - ticks * kTickNs) <= 2.0;
  }
  void start(Nanoseconds t) {
    sounding = true;
    if (t - last_end >= 2 * dot_ns()) {
      pattern.clear();
    } else if (!is_ticks(t - last_end, dot_ticks_)) {
      ++wrong_lengths;  // the silence after an element is one dot
    }
    started_ = t;
  }
  void stop(Nanoseconds t) {
    sounding = false;
    const Nanoseconds length = t - started_;
    const bool dash = is_ticks(length, dash_ticks_);
    if (!dash && !is_ticks(length, dot_ticks_)) ++wrong_lengths;
    pattern += dash ? '-' : '.';
    last_end = t;
    ++tones;
  }

  std::uint16_t divisor_ = 0;
  int divisor_bytes_ = 0;
  bool speaker_on_ = false;
  int dot_ticks_ = 1;
  int dash_ticks_ = 3;
  Nanoseconds started_ = 0;
};

std::string row_of(const pc::VideoSnapshot& screen, int row) {
  std::string text;
  for (int column = 0; column < screen.columns; ++column) {
    text += static_cast<char>(screen.cell(row, column).character);
  }
  return text.substr(0, text.find_last_not_of(' ') + 1);
}

// The simulated user: acts whenever the program finds no key waiting and the user's next
// moment has come.
class UserMachine : public pc::sim::SimMachine {
 public:
  static constexpr int kRounds = 4;
  static constexpr int kPerRound = 250;
  static constexpr Nanoseconds kLookPeriod =
      pc::timer_counts_to_nanoseconds(pc::kStandardTimerDivisor);

  UserMachine() { add_port_listener(&ear); }
  ~UserMachine() override { remove_port_listener(&ear); }

  Ear ear;
  std::mt19937 random{20261222};
  std::string fault;
  int rounds_started = 0;
  int characters = 0;  // answered right or skipped, over all rounds
  int good = 0;        // this round
  int bad = 0;
  std::int64_t heap_early = -1;  // most held while characters 100 to 200 were drilled
  std::int64_t heap_late = -1;   // the same for characters 900 to 1000

  // The user looks at the screen once a clock tick while the program waits for a key.
  bool wait_keyboard_until(Nanoseconds deadline, bool codes_too) override {
    for (;;) {
      const Nanoseconds look = std::min(deadline, now() + kLookPeriod);
      if (SimMachine::wait_keyboard_until(look, codes_too)) return true;
      if (now() >= deadline || now() < look) return false;  // the deadline, or a break
      on_no_key_waiting();
    }
  }

 protected:
  void on_no_key_waiting() override {
    SimMachine::on_no_key_waiting();
    if (now() < next_move_ || !fault.empty()) return;
    const pc::VideoSnapshot screen = video().snapshot();
    if (pc::Video::is_graphics_mode(screen.mode)) {
      if (!title_ended_) {
        title_ended_ = true;
        type_at(after(200, 3000), " ");  // the title, ended at a random moment
      } else if (const std::string line = row_of(screen, screen.cursor.row);
                 line.ends_with("(5-25)?")) {
        start_round(line);
      } else if (line.ends_with("SEND?")) {
        type_at(after(100, 500), std::to_string(kPerRound) + "\r");
      }
      return;
    }
    const std::string line = row_of(screen, screen.cursor.row);
    if (line.ends_with("(5-25)?")) return start_round(line);
    if (line.ends_with("SEND?")) return type_at(after(100, 500), std::to_string(kPerRound) + "\r");
    if (row_of(screen, 23) == "GO ANOTHER ROUND?") return end_round(screen);
    if (screen.cursor.row == 23) return;  // the prompt is being written
    drill(screen);
  }

 private:
  Nanoseconds after(int from_ms, int to_ms) {
    return now() + pc::milliseconds(from_ms + static_cast<int>(random() % static_cast<unsigned>(
                                                                              to_ms - from_ms)));
  }
  void type_at(Nanoseconds at, const std::string& keys) {
    for (const char c : keys) {
      schedule_key(at, c == '\r' ? pc::Keystroke{13, pc::scan::kEnter} : pc::printable_key(c));
    }
    next_move_ = at + pc::milliseconds(20);
  }
  void press_at(Nanoseconds at, int function_key) {
    schedule_key(at, pc::function_key(function_key));
    next_move_ = at + pc::milliseconds(20);
  }

  void start_round(const std::string&) {
    constexpr int kSpeeds[] = {5, 10, 13, 20, 25, 29};
    const int speed = kSpeeds[random() % 6];
    ear.set_tempo(std::clamp(9 * speed, 32, 255));
    ++rounds_started;
    good = bad = 0;
    type_at(after(100, 500), std::to_string(speed) + "\r");
  }

  void end_round(const pc::VideoSnapshot& screen) {
    // The summary agrees with what the user did.
    const std::string counts = row_of(screen, 6);
    if (counts.find("GOOD ANSWERS: " + std::to_string(good)) == std::string::npos ||
        counts.find("BAD ANSWERS: " + std::to_string(bad)) == std::string::npos) {
      fault = "counts " + counts + " against good " + std::to_string(good) + " bad " +
              std::to_string(bad);
    }
    const std::string status = row_of(screen, 3);
    const std::string of = std::to_string(kPerRound) + "  OF " + std::to_string(kPerRound);
    if (status.find("CHARACTER NUMBER: " + of) == std::string::npos) fault = "status " + status;
    type_at(after(100, 800), rounds_started < kRounds ? "y" : "n");
  }

  void drill(const pc::VideoSnapshot& screen) {
    if (row_of(screen, 0) !=
        "        F9 = REPEAT CHARACTER                  F10 = SKIP CHARACTER") {
      fault = "row 1: " + row_of(screen, 0);
      return;
    }
    for (int row = 8; row < 23; ++row) {
      for (int column = 0; column < 80; ++column) {
        const pc::Cell& cell = screen.cell(row, column);
        if (cell.character != ' ' && (cell.character < 33 || cell.character > 126)) {
          fault = "echo row " + std::to_string(row + 1) + ": " + row_of(screen, row);
        }
      }
    }
    // A character ends (answered or skipped) or repeats only once it has been heard whole:
    // the next notes would follow its last silence at once and run into it.
    const char heard = ear.heard(now());
    if (heard == '#') fault = "a pattern of no character: " + ear.pattern;
    const auto choice = random() % 100;
    if (heard != 0 && choice < 45) {
      // Right: as heard, a letter in either case; the comma's pattern is the drill's "!".
      char key = heard == ',' ? '!' : heard;
      if (std::isalpha(static_cast<unsigned char>(key)) && random() % 2 == 0) {
        key = static_cast<char>(std::tolower(static_cast<unsigned char>(key)));
      }
      finish_character(good);
      type_at(after(50, 600), std::string(1, key));
    } else if (heard != 0 && choice < 55) {
      ear.pattern.clear();
      press_at(after(50, 400), 9);
    } else if (heard != 0 && choice < 70) {
      finish_character(bad);
      press_at(after(50, 600), 10);
    } else if (choice < 85) {
      // Wrong: a character of the set that is not the one heard, or "#", which is never drawn.
      static const std::string kWrong = "\"'./0123456789;=?ABCDEFGHIJKLMNOPQRSTUVWXYZ";
      char key = kWrong[random() % kWrong.size()];
      if (heard == 0 || key == (heard == ',' ? '!' : heard)) key = '#';
      ++bad;
      type_at(after(50, 600), std::string(1, key));
    } else {
      next_move_ = after(50, 300);
    }
  }

  void finish_character(int& count) {
    ++count;
    ++characters;
    ear.pattern.clear();
    const std::int64_t heap = proof::live_heap_bytes();
    if (characters >= 100 && characters < 200) heap_early = std::max(heap_early, heap);
    if (characters >= 900) heap_late = std::max(heap_late, heap);
  }

  Nanoseconds next_move_ = 0;
  bool title_ended_ = false;
};

TEST(CopyDrillSoak, AThousandCharactersAnsweredAtRandom) {
  UserMachine machine;
  machine.set_time_limit(pc::seconds(6 * 3600));
  copydrill::CopyDrillProgram program(machine);
  try {
    EXPECT_EQ(program.run(), 0);
  } catch (const pc::RunStopped&) {
    ADD_FAILURE() << "still running after six hours, at character " << machine.characters
                  << " of round " << machine.rounds_started << "\n"
                  << machine.fault;
  }
  EXPECT_EQ(machine.fault, "");
  EXPECT_EQ(machine.rounds_started, UserMachine::kRounds);
  EXPECT_EQ(machine.characters, UserMachine::kRounds * UserMachine::kPerRound);
  EXPECT_EQ(machine.ear.wrong_lengths, 0);
  EXPECT_GT(machine.ear.tones, 2000);
  // Nothing kept per character: as much heap late in the run as early in it.
  EXPECT_GT(machine.heap_early, 0);
  EXPECT_EQ(machine.heap_late, machine.heap_early);
}

}  // namespace
