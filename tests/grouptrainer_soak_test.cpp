// Two hours of grouptrainer practice in virtual time: every tone and every pause keeps its
// exact length (no drift), the heap does not grow, and the screen is valid all along.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>

#include "grouptrainer/trainer/group_trainer_program.h"
#include "pc/port_event.h"
#include "pc/sim/key_script.h"
#include "pc/sim/sim_machine.h"
#include "tests/support/live_heap.h"

namespace {

using pc::Nanoseconds;

constexpr Nanoseconds kCount = 10'000'000;  // the trainer's count of 10 ms

// The simulated machine, with a look at the screen before every wait.
class SoakMachine : public pc::sim::SimMachine {
 public:
  std::function<void()> before_sleep;
  void sleep_until(Nanoseconds deadline) override {
    if (before_sleep) before_sleep();
    SimMachine::sleep_until(deadline);
  }
};

// Follows timer channel 2 and the speaker bits; measures every audible tone and the silence
// between two of them against the lengths they may have. Keeps nothing per tone.
class KeyingCheck : public pc::PortListener {
 public:
  KeyingCheck(std::uint16_t audible_divisor, Nanoseconds dot, Nanoseconds char_pause,
              Nanoseconds group_pause)
      : audible_(audible_divisor), dot_(dot), char_pause_(char_pause), group_pause_(group_pause) {}

  void on_port_write(const pc::PortEvent& event) override {
    if (event.port == 0x43) {
      divisor_bytes_ = 0;
    } else if (event.port == 0x42) {
      divisor_ = static_cast<std::uint16_t>(
          divisor_bytes_++ == 0 ? event.value : (divisor_ & 0xFF) | event.value << 8);
    } else if (event.port == 0x61) {
      const bool on = (event.value & 3) == 3 && divisor_ == audible_;
      if (on && !sounding_) start(event.time);
      if (!on && sounding_) stop(event.time);
    }
  }

  std::int64_t tones = 0;
  std::int64_t characters = 0;
  std::int64_t wrong_lengths = 0;
  Nanoseconds first_start = -1;
  Nanoseconds last_end = -1;
  Nanoseconds ideal_total = 0;  // the ideal lengths of every tone and silence since the first

 private:
  void start(Nanoseconds t) {
    sounding_ = true;
    if (first_start < 0) {
      first_start = t;
    } else {
      const Nanoseconds gap = t - last_end;
      if (gap != dot_ && gap != char_pause_ && gap != group_pause_) ++wrong_lengths;
      if (gap != dot_) ++characters;
      ideal_total += gap == dot_ ? dot_ : gap == char_pause_ ? char_pause_ : group_pause_;
    }
    started_ = t;
  }
  void stop(Nanoseconds t) {
    sounding_ = false;
    const Nanoseconds length = t - started_;
    if (length != dot_ && length != 3 * dot_) ++wrong_lengths;
    ideal_total += length > 2 * dot_ ? 3 * dot_ : dot_;
    last_end = t;
    ++tones;
  }

  const std::uint16_t audible_;
  const Nanoseconds dot_, char_pause_, group_pause_;
  std::uint16_t divisor_ = 0;
  int divisor_bytes_ = 0;
  bool sounding_ = false;
  Nanoseconds started_ = 0;
};

const std::string kCharset = ".EJIQ?TYAZ,RCSO58NDP62XHF49MGU70KBL-31VW";

// What may stand on the screen during practice: the status line on row 24, and above it only
// characters of the set in groups of at most five, one space apart, in light grey on black.
std::string screen_fault(const pc::VideoSnapshot& screen, const std::string& status) {
  if (screen.mode != 3) return "mode " + std::to_string(screen.mode);
  std::string row24;
  for (int column = 0; column < 80; ++column) {
    row24 += static_cast<char>(screen.cell(24, column).character);
  }
  if (row24.substr(0, status.size()) != status) return "status line " + row24;
  if (screen.cursor.row > 24 || screen.cursor.column > 79) return "cursor";
  std::string text;
  for (int row = 0; row < 24; ++row) {
    for (int column = 0; column < 80; ++column) {
      const pc::Cell& cell = screen.cell(row, column);
      if (cell.attribute != 0x07) return "attribute at " + std::to_string(row);
      const char c = static_cast<char>(cell.character);
      if (c != ' ' && kCharset.find(c) == std::string::npos) return "character " + text;
      if (row * 80 + column < screen.cursor.row * 80 + screen.cursor.column) text += c;
    }
  }
  const std::size_t first_space = text.find(' ');
  if (text.find("  ") != std::string::npos) return "two spaces in " + text;
  std::size_t run = 0;
  for (std::size_t i = first_space == std::string::npos ? 0 : first_space; i < text.size(); ++i) {
    run = text[i] == ' ' ? 0 : run + 1;
    if (run > 5) return "a group of more than five in " + text;
  }
  return "";
}

TEST(GroupTrainerSoak, TwoHoursOfPracticeKeepTimeMemoryAndScreen) {
  // 13 wpm with characters at 18: a dot of 6 counts, pauses of 6 and 13 units; all 40
  // characters (F8, F9); practice starts a second in and runs two hours.
  const Nanoseconds dot = 6 * kCount;
  KeyingCheck keying(1331000 / 700, dot, 6 * dot, 13 * dot);
  const std::string status =
      "w13 c18 81 1=.EJIQ 2=?TYAZ 3=,RCSO 4=58NDP 5=62XHF 6=49MGU 7=70KBL 8=-31VW";
  constexpr Nanoseconds kPractice = 2LL * 3600 * 1'000'000'000;
  constexpr Nanoseconds kStart = 1'000'000'000;

  SoakMachine machine;
  machine.add_port_listener(&keying);
  std::string fault;
  std::int64_t screens_checked = 0;
  std::int64_t heap_at_ten_minutes = -1;
  std::int64_t heap_most = 0;
  Nanoseconds next_check = kStart + 10'000'000'000;
  machine.before_sleep = [&] {
    if (machine.now() < next_check || !fault.empty()) return;
    next_check += 10'000'000'000;
    const std::int64_t heap = proof::live_heap_bytes();
    if (machine.now() >= kStart + 600'000'000'000) {
      if (heap_at_ten_minutes < 0) heap_at_ten_minutes = heap;
      heap_most = std::max(heap_most, heap);
    }
    fault = screen_fault(machine.video().snapshot(), status);
    ++screens_checked;
  };
  machine.load_script(pc::parse_key_script(
      "13{Enter}18{Enter}700{Enter}{Enter}{F8}{F9}{wait 1s}{F10}{wait 7200s}{Alt-X}"));
  grouptrainer::GroupTrainerProgram program(machine);
  EXPECT_EQ(program.run(), 0);
  machine.remove_port_listener(&keying);

  EXPECT_EQ(fault, "");
  EXPECT_GE(screens_checked, 700);
  EXPECT_EQ(keying.wrong_lengths, 0);
  // No drift: from the first tone to the last, exactly the sum of the ideal lengths, and the
  // stream ran the whole two hours (less the character under way at the end).
  EXPECT_EQ(keying.last_end - keying.first_start, keying.ideal_total);
  EXPECT_EQ(keying.first_start, kStart);
  EXPECT_GE(keying.last_end, kStart + kPractice - 5 * dot);
  EXPECT_LE(keying.last_end, kStart + kPractice + 40 * dot);
  // Random characters of the whole set are longer than the standard word's: some 56 a minute.
  EXPECT_GT(keying.characters, 6000);
  // Nothing kept per character: the heap after two hours is what it was after ten minutes.
  EXPECT_EQ(heap_most, heap_at_ten_minutes);
}

}  // namespace
