/*
 * Feeds PhysicalKeyMapper key events and compares the whole KeyAction that comes back, then checks
 * the key tables it draws on. Tests of single presses use a new mapper for each, because the
 * object remembers awaited text and unfinished Alt codes. The tests of typed text and of Alt codes
 * keep one mapper through a sequence, since that memory is what they exercise. Expected codes are
 * written as numbers, so a changed scan constant makes a case fail.
 */
#include "pc/pixels/physical_key_mapper.h"

#include <gtest/gtest.h>

namespace pc::pixels {
namespace {

using K = PhysicalKey;
using Kind = KeyAction::Kind;

constexpr KeyModifiers kPlain{};
constexpr KeyModifiers kShift{.shift = true};
constexpr KeyModifiers kCtrl{.ctrl = true};
constexpr KeyModifiers kAlt{.alt = true};
constexpr KeyModifiers kNumLock{.num_lock = true};
// The two cancel out on the keypad, which then gives cursor functions.
constexpr KeyModifiers kShiftNumLock{.shift = true, .num_lock = true};

// Reaches keys that have no enumerator by their distance from one that has: K::a plus 16 is the Q
// place, K::numpad1 plus 6 is keypad 7.
K key_at(K first, int offset) {
  return static_cast<K>(static_cast<int>(first) + offset);
}

// The place stays at its default and takes part in the comparison, so a keystroke that came with a
// place set would not match.
KeyAction pc_key(std::uint8_t character, std::uint8_t scan_code) {
  return {Kind::key, {character, scan_code}, {}};
}

// Covers presses that are settled by key_down alone, along with some that must answer
// text_follows.
TEST(PhysicalKeyMapper, KeysThatAreNotTyping) {
  // Equality with this also requires an empty keystroke, not just the kind none.
  const KeyAction none{};
  const KeyAction text{Kind::text_follows, {}, {}};
  const KeyAction ctrl_break{Kind::ctrl_break, {}, {}};
  const struct {
    const char* name;
    K key;
    KeyModifiers modifiers;
    // What the key types in the user's layout, or 0 where it is not given. It decides Ctrl with a
    // letter: at the Q place, 'a' gives 01h with A's scan code 1Eh, while a Cyrillic letter falls
    // back to Q, 11h with 10h.
    char32_t layout;
    KeyAction want;
  } cases[] = {
      {"Enter", K::enter, kPlain, 0, pc_key(0x0D, 0x1C)},
      {"Ctrl-Enter", K::enter, kCtrl, 0, pc_key(0x0A, 0x1C)},
      {"Alt-Enter", K::enter, kAlt, 0, {Kind::toggle_full_screen, {}, {}}},
      {"keypad Enter", K::numpad_enter, kPlain, 0, pc_key(0x0D, 0x1C)},
      {"Esc", K::escape, kPlain, 0, pc_key(0x1B, 0x01)},
      {"Backspace", K::backspace, kPlain, 0, pc_key(0x08, 0x0E)},
      {"Ctrl-Backspace", K::backspace, kCtrl, 0, pc_key(0x7F, 0x0E)},
      {"Tab", K::tab, kPlain, 0, pc_key(0x09, 0x0F)},
      {"Shift-Tab", K::tab, kShift, 0, pc_key(0x00, 0x0F)},
      {"Space", K::space, kPlain, 0, pc_key(' ', 0x39)},
      {"Pause", K::pause, kPlain, 0, ctrl_break},
      {"Ctrl-Pause", K::pause, kCtrl, 0, ctrl_break},
      {"Ctrl-Scroll Lock", K::scroll_lock, kCtrl, 0, ctrl_break},
      {"Ctrl-\\", K::backslash, kCtrl, 0, ctrl_break},
      {"Ctrl-C", key_at(K::a, 2), kCtrl, U'c', pc_key(0x03, 0x2E)},
      {"Ctrl-A on AZERTY (the Q place)", key_at(K::a, 16), kCtrl, U'a', pc_key(0x01, 0x1E)},
      {"Ctrl-letter, non-Latin layout", key_at(K::a, 16), kCtrl, U'й', pc_key(0x11, 0x10)},
      {"Ctrl-[", K::bracket_left, kCtrl, U'[', pc_key(0x1B, 0x1A)},
      {"Ctrl-]", K::bracket_right, kCtrl, U']', pc_key(0x1D, 0x1B)},
      {"Ctrl-6", key_at(K::digit1, 5), kCtrl, U'6', pc_key(0x1E, 0x07)},
      {"Ctrl-2", key_at(K::digit1, 1), kCtrl, U'2', pc_key(0x00, 0x03)},
      {"Ctrl-minus", K::minus, kCtrl, U'-', pc_key(0x1F, 0x0C)},
      {"Ctrl-comma", K::comma, kCtrl, U',', none},
      {"Alt-X", key_at(K::a, 23), kAlt, U'x', pc_key(0, 0x2D)},
      {"Alt-1", K::digit1, kAlt, U'1', pc_key(0, 0x78)},
      {"Alt-0", K::digit0, kAlt, U'0', pc_key(0, 0x81)},
      {"Alt-minus", K::minus, kAlt, 0, pc_key(0, 0x82)},
      {"Alt-equal", K::equal, kAlt, 0, pc_key(0, 0x83)},
      {"Alt-comma", K::comma, kAlt, 0, none},
      {"AltGr-Q types",
       key_at(K::a, 16),
       {.ctrl = true, .alt = true, .alt_graph = true},
       U'@',
       text},
      {"a letter types", K::a, kPlain, U'a', text},
      {"Shift-letter types", K::a, kShift, U'A', text},
      {"Home", K::home, kPlain, 0, pc_key(0, 0x47)},
      {"Shift-Home", K::home, kShift, 0, pc_key(0, 0x47)},
      {"Ctrl-Home", K::home, kCtrl, 0, pc_key(0, 0x77)},
      {"Ctrl-End", K::end, kCtrl, 0, pc_key(0, 0x75)},
      {"Ctrl-Left", K::arrow_left, kCtrl, 0, pc_key(0, 0x73)},
      {"Ctrl-Right", K::arrow_right, kCtrl, 0, pc_key(0, 0x74)},
      {"Ctrl-PgUp", K::page_up, kCtrl, 0, pc_key(0, 0x84)},
      {"Ctrl-PgDn", K::page_down, kCtrl, 0, pc_key(0, 0x76)},
      {"Ctrl-Up", K::arrow_up, kCtrl, 0, none},
      {"Alt-Left", K::arrow_left, kAlt, 0, none},
      {"Up", K::arrow_up, kPlain, 0, pc_key(0, 0x48)},
      {"Down", K::arrow_down, kPlain, 0, pc_key(0, 0x50)},
      {"Ins", K::insert, kPlain, 0, pc_key(0, 0x52)},
      {"Del", K::delete_key, kPlain, 0, pc_key(0, 0x53)},
      {"PgDn", K::page_down, kPlain, 0, pc_key(0, 0x51)},
      {"keypad 7, Num Lock", key_at(K::numpad1, 6), kNumLock, 0, pc_key('7', 0x47)},
      {"keypad 7", key_at(K::numpad1, 6), kPlain, 0, pc_key(0, 0x47)},
      {"Shift-keypad 7, Num Lock", key_at(K::numpad1, 6), kShiftNumLock, 0, pc_key(0, 0x47)},
      {"Shift-keypad 7", key_at(K::numpad1, 6), kShift, 0, pc_key('7', 0x47)},
      {"Ctrl-keypad 4",
       key_at(K::numpad1, 3),
       {.ctrl = true, .num_lock = true},
       0,
       pc_key(0, 0x73)},
      {"keypad 5", key_at(K::numpad1, 4), kPlain, 0, none},
      {"keypad 0, Num Lock", K::numpad0, kNumLock, 0, pc_key('0', 0x52)},
      {"keypad point, Num Lock", K::numpad_decimal, kNumLock, 0, pc_key('.', 0x53)},
      {"keypad point", K::numpad_decimal, kPlain, 0, pc_key(0, 0x53)},
      {"keypad /", K::numpad_divide, kPlain, 0, pc_key('/', 0x35)},
      {"keypad *", K::numpad_multiply, kPlain, 0, pc_key('*', 0x37)},
      {"keypad -", K::numpad_subtract, kNumLock, 0, pc_key('-', 0x4A)},
      {"keypad +", K::numpad_add, kPlain, 0, pc_key('+', 0x4E)},
      {"Shift alone", K::shift_left, kShift, 0, none},
      {"Caps Lock", K::caps_lock, kPlain, 0, none},
      {"Num Lock", K::num_lock, kPlain, 0, none},
      {"Print Screen", K::print_screen, kPlain, 0, none},
      {"Meta", K::meta_left, kPlain, 0, none},
      {"not a PC key", static_cast<K>(0x68), kPlain, 0, none},
  };
  for (const auto& c : cases) {
    // A new mapper for each case, so that no case depends on the ones before it.
    PhysicalKeyMapper mapper;
    EXPECT_EQ(mapper.key_down(c.key, c.modifiers, c.layout), c.want) << c.name;
  }
}

TEST(PhysicalKeyMapper, EveryFunctionKeyWithItsModifiers) {
  // Scan codes of F1..F10 and F11, F12: plain, Shift, Ctrl, Alt.
  const struct {
    KeyModifiers modifiers;
    // Two starting codes, because F11 does not follow on from F10: plain F10 is 44h and F11 is
    // 85h. That 85h also differs from the 57h that pc_scan_code gives for the key's place, so the
    // function keys cannot take their codes from there.
    int f1, f11;
  } rows[] = {{kPlain, 0x3B, 0x85}, {kShift, 0x54, 0x87}, {kCtrl, 0x5E, 0x89}, {kAlt, 0x68, 0x8B}};
  for (const auto& row : rows) {
    for (int n = 1; n <= 12; ++n) {
      PhysicalKeyMapper mapper;
      // Ctrl-F10 is 5Eh + 9 = 67h and Shift-F12 is 87h + 1 = 88h.
      const int want = n <= 10 ? row.f1 + n - 1 : row.f11 + n - 11;
      EXPECT_EQ(mapper.key_down(key_at(K::f1, n - 1), row.modifiers),
                pc_key(0, static_cast<std::uint8_t>(want)))
          << "F" << n;
    }
  }
}

// One mapper runs through the whole test, so the later steps also show that each key_down replaces
// what the one before it left behind.
TEST(PhysicalKeyMapper, TypedTextTakesTheScanCodeOfItsPlace) {
  PhysicalKeyMapper mapper;
  // Nothing typed yet: stray text is dropped.
  EXPECT_EQ(mapper.text(U'a'), std::nullopt);

  const struct {
    K key;
    KeyModifiers modifiers;
    char32_t text;
    // nullopt where the character must be dropped although a typing key came before it.
    std::optional<Keystroke> want;
  } cases[] = {
      {K::a, kPlain, U'a', Keystroke{'a', 0x1E}},
      {K::a, kShift, U'A', Keystroke{'A', 0x1E}},
      {key_at(K::a, 16), kPlain, U'a', Keystroke{'a', 0x10}},       // AZERTY: a at the Q place
      {key_at(K::digit1, 1), kPlain, U'é', Keystroke{0x82, 0x03}},  // AZERTY's 2 key
      {K::semicolon, kShift, U'Ö', Keystroke{0x99, 0x27}},          // German layout
      {K::intl_backslash, kPlain, U'<', Keystroke{'<', 0x56}},
      {K::a, kPlain, U'€', std::nullopt},  // not in code page 437
      {K::a, kPlain, U'\x7F', std::nullopt},
  };
  for (const auto& c : cases) {
    // An ASSERT, since the text that follows means nothing unless the key was taken as a typing
    // key.
    ASSERT_EQ(mapper.key_down(c.key, c.modifiers).kind, Kind::text_follows);
    // The cast prints the character's number in the failure message; C++20 narrow streams do not
    // accept a char32_t.
    EXPECT_EQ(mapper.text(c.text), c.want) << static_cast<std::uint32_t>(c.text);
  }
  // A key that was itself a keystroke: its text (the keypad's digits) is not typed twice.
  mapper.key_down(K::numpad0, kNumLock);
  // The last case above left text expected, as text() does not clear it. This passes because the
  // keypad press does.
  EXPECT_EQ(mapper.text(U'0'), std::nullopt);
  // A dead key types nothing itself; the next key brings the composed character.
  EXPECT_EQ(mapper.key_down(K::bracket_left, kPlain).kind, Kind::text_follows);
  // Replaces the bracket's scan code 1Ah with 12h, the E key's, which the composed character then
  // takes.
  EXPECT_EQ(mapper.key_down(key_at(K::a, 4), kPlain).kind, Kind::text_follows);
  // The outer parentheses keep the macro from splitting its argument at the comma inside the
  // braces.
  EXPECT_EQ(mapper.text(U'ê'), (Keystroke{0x88, 0x12}));
}

// Enters codes as a user would, with Alt held while keypad digits go down, and reads them from the
// release of Alt.
TEST(PhysicalKeyMapper, AltWithKeypadDigitsTypesTheCode) {
  PhysicalKeyMapper mapper;
  for (const int digit : {2, 5, 1}) {
    const K key = key_at(K::numpad1, digit - 1);
    EXPECT_EQ(mapper.key_down(key, kAlt), KeyAction{});
    // Releasing a digit key must neither deliver the code nor reset it.
    EXPECT_EQ(mapper.key_up(key), KeyAction{});
  }
  // The digits build up as 2, 25, 251, and the scan code is 0 because no one key stands for the
  // character.
  EXPECT_EQ(mapper.key_up(K::alt_left), pc_key(251, 0));  // √
  EXPECT_EQ(mapper.key_up(K::alt_left), KeyAction{});     // only once
  // Codes past 255 wrap as the BIOS counts them.
  for (const int digit : {3, 0, 0}) {
    // Digit releases are left out here, as they do not affect the code.
    mapper.key_down(digit == 0 ? K::numpad0 : key_at(K::numpad1, digit - 1), kAlt);
  }
  // 300 wraps to 44. This also shows that the count began again at zero: with 251 still held, the
  // result would be 164. The right Alt key ends a code just as the left one does.
  EXPECT_EQ(mapper.key_up(K::alt_right), pc_key(300 % 256, 0));
}

// Checks the tables in physical_key.cpp in both directions, with samples from the letters, the
// digits and the table of other keys.
TEST(PhysicalKey, CodeNamesAndPlaces) {
  const struct {
    std::string_view name;
    K key;
    std::uint8_t scan_code;
  } cases[] = {
      {"KeyA", K::a, 0x1E},
      {"KeyZ", K::z, 0x2C},
      {"Digit1", K::digit1, 0x02},
      {"Digit0", K::digit0, 0x0B},
      {"F1", K::f1, 0x3B},
      {"F12", K::f12, 0x58},
      {"Pause", K::pause, 0x45},
      {"NumpadEnter", K::numpad_enter, 0x1C},
      {"Numpad7", key_at(K::numpad1, 6), 0x47},
      {"ArrowUp", K::arrow_up, 0x48},
      {"IntlBackslash", K::intl_backslash, 0x56},
      {"Backquote", K::backquote, 0x29},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(physical_key_from_code_name(c.name), c.key) << c.name;
    EXPECT_EQ(code_name(c.key), c.name);
    EXPECT_EQ(pc_scan_code(c.key), c.scan_code) << c.name;
  }
  EXPECT_EQ(physical_key_from_code_name("NoSuchKey"), std::nullopt);
  // Every named key's name leads back to it.
  for (int usage = 0; usage < 0x100; ++usage) {
    const auto key = static_cast<K>(usage);
    const std::string_view name = code_name(key);
    if (!name.empty()) {
      // Fails if two keys share a name, since the search by name returns only the first of them.
      EXPECT_EQ(physical_key_from_code_name(name), key) << name;
    }
  }
}

}  // namespace
}  // namespace pc::pixels
