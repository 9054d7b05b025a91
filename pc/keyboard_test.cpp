/*
 * Checks the keyboard's two buffers and the functions that turn characters, numbers and names into
 * keys. The type-ahead buffer keeps the oldest keys when it is full, while the queue of key
 * changes keeps the newest, and the first two tests pin down that difference. The others compare
 * key functions with literal scan codes.
 */
#include "pc/keyboard.h"

#include <gtest/gtest.h>

namespace pc {
namespace {

TEST(TypeAheadBuffer, KeepsOrderAndCountsWhatDoesNotFit) {
  TypeAheadBuffer buffer;
  for (std::size_t i = 0; i < TypeAheadBuffer::kCapacity + 3; ++i) {
    buffer.push(Keystroke{static_cast<std::uint8_t>(i & 0xFF), 0});
  }
  EXPECT_EQ(buffer.size(), TypeAheadBuffer::kCapacity);
  EXPECT_EQ(buffer.overflow_count(), 3u);
  // Looking leaves the key in place, so the loop below still starts at 0.
  EXPECT_EQ(buffer.peek()->character, 0);
  for (std::size_t i = 0; i < TypeAheadBuffer::kCapacity; ++i) {
    // The mask repeats the cast made when pushing, so the comparison also holds for a capacity
    // above 256.
    ASSERT_EQ(buffer.take()->character, i & 0xFF);
  }
  EXPECT_FALSE(buffer.take());
}

// Each press is one make and one break: a held key's repeats are not kept. Which keys are down
// follows the codes; when nobody reads them, the oldest go.
TEST(KeyChangeQueue, KeepsPressesAndReleasesNotRepeats) {
  KeyChangeQueue queue;
  queue.push({place::kLeftCtrl, true, 10});
  queue.push({place::kLeftCtrl, true, 20});  // its repeat
  queue.push({place::kRightCtrl, true, 25});
  EXPECT_TRUE(queue.held(place::kLeftCtrl));
  EXPECT_TRUE(queue.held(place::kRightCtrl));
  EXPECT_FALSE(queue.held(place::kSpace));
  queue.push({place::kLeftCtrl, false, 30});
  // A press after a release is a new one, so it is kept with its own time, 40.
  queue.push({place::kLeftCtrl, true, 40});
  EXPECT_EQ(queue.take(), (KeyChange{place::kLeftCtrl, true, 10}));
  EXPECT_EQ(queue.take(), (KeyChange{place::kRightCtrl, true, 25}));
  EXPECT_EQ(queue.take(), (KeyChange{place::kLeftCtrl, false, 30}));
  EXPECT_EQ(queue.first()->time, 40);
  EXPECT_EQ(queue.take(), (KeyChange{place::kLeftCtrl, true, 40}));
  EXPECT_FALSE(queue.take());
  // Taking codes does not change which keys are down: the last code pushed for this key was a
  // press.
  EXPECT_TRUE(queue.held(place::kLeftCtrl));

  // Presses and releases alternate so that none is dropped as a repeat. Two more than fit push out
  // times 100 and 101, leaving 102 first.
  for (std::size_t i = 0; i < KeyChangeQueue::kCapacity + 2; ++i) {
    queue.push({place::kSpace, i % 2 == 0, static_cast<Nanoseconds>(100 + i)});
  }
  EXPECT_EQ(queue.take()->time, 102);
}

TEST(Keystroke, ScanCodesOfTheUsualKeys) {
  EXPECT_EQ(printable_key('a'), (Keystroke{'a', 0x1E}));
  EXPECT_EQ(printable_key('A'), (Keystroke{'A', 0x1E}));
  EXPECT_EQ(printable_key('1'), (Keystroke{'1', 0x02}));
  EXPECT_EQ(printable_key('?'), (Keystroke{'?', 0x35}));
  EXPECT_EQ(printable_key(' '), (Keystroke{' ', 0x39}));
  EXPECT_EQ(function_key(1), (Keystroke{0, 59}));
  EXPECT_EQ(function_key(10), (Keystroke{0, 68}));
  // F12 does not continue the run from F1: counting on from 59 would give 70, not 0x86.
  EXPECT_EQ(function_key(12), (Keystroke{0, 0x86}));
  EXPECT_EQ(alt_letter_key('c'), (Keystroke{0, 0x2E}));
  EXPECT_EQ(alt_letter_key('F'), (Keystroke{0, 0x21}));
  EXPECT_EQ(alt_letter_key('h'), (Keystroke{0, 0x23}));
  EXPECT_EQ(alt_letter_key('w'), (Keystroke{0, 0x11}));
  EXPECT_EQ(alt_letter_key('x'), (Keystroke{0, 0x2D}));
  // Alt-1 is 0x78, so Alt-9 is 0x78 + 8 = 0x80, and Alt-0 comes after it, not before Alt-1.
  EXPECT_EQ(alt_digit_key(9), (Keystroke{0, 0x80}));
  EXPECT_EQ(alt_digit_key(0), (Keystroke{0, 0x81}));
  // The character is the letter's place in the alphabet in either case: c gives 3, Z gives 26.
  EXPECT_EQ(ctrl_letter_key('c'), (Keystroke{3, 0x2E}));
  EXPECT_EQ(ctrl_letter_key('Z'), (Keystroke{26, 0x2C}));
}

// The keys a program may be told to key with, by name in any case, or a character's key.
TEST(KeyPlaceNamed, NamesTheKeysThatTypeNothingAndTheCharactersKeys) {
  struct Case {
    const char* name;
    // Empty where the name must be refused, as for Ctrl without a side or two characters together.
    std::optional<ScanKey> place;
  };
  const Case cases[] = {
      {"Space", place::kSpace},      {"LCtrl", place::kLeftCtrl},    {"rctrl", place::kRightCtrl},
      {"LSHIFT", place::kLeftShift}, {"RShift", place::kRightShift}, {"LAlt", place::kLeftAlt},
      {"RAlt", place::kRightAlt},    {"k", ScanKey{0x25, false}},    {"K", ScanKey{0x25, false}},
      {"[", ScanKey{0x1A, false}},   {"Ctrl", std::nullopt},         {"", std::nullopt},
      {"F1", std::nullopt},          {"kk", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(key_place_named(c.name), c.place) << c.name;
}

}  // namespace
}  // namespace pc
