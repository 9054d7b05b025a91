/*
 * Checks the script parser by its results: most tests give a whole text to parse_key_script and
 * compare the items, their times and the end time, or the position and message of the refusal. Two
 * tests drive KeyScriptReader directly, one to show that the size of the pieces does not matter,
 * one to show that a mistake is refused while the text is still being fed. parse_ok turns an
 * unexpected refusal into a test failure, and refusal turns an expected one into a value that can
 * be examined. Most tests walk a table of cases and print the script's text on failure, which
 * tells the rows apart.
 */
#include "pc/sim/key_script.h"

#include <gtest/gtest.h>

#include <limits>
#include <optional>
#include <variant>
#include <vector>

#include "pc/sim/duration.h"

namespace pc {
namespace {

// ADD_FAILURE records the refusal without ending the test, so the caller goes on with an empty
// script.
KeyScript parse_ok(std::string_view text) {
  try {
    return parse_key_script(text);
  } catch (const KeyScriptError& error) {
    ADD_FAILURE() << text << ": " << error.what();
    return {};
  }
}

// Why a script is refused; none when it is taken.
std::optional<KeyScriptError> refusal(std::string_view text, const KeyScriptOptions& options = {}) {
  try {
    parse_key_script(text, options);
  } catch (const KeyScriptError& error) {
    // Returned by value, so the position, line and column outlive the handler.
    return error;
  }
  return std::nullopt;
}

// Waits add up to a running script time that stamps the items after them: a and b at 0, Enter at
// 500 ms, F9 at 500 + 2000 = 2500 ms. The last wait has no key after it and shows only in the end
// time, 2500 + 1250 = 3750 ms.
TEST(KeyScript, KeysWithoutAWaitShareTheirInstant) {
  const KeyScript script = parse_ok("ab{wait 500ms}{Enter}{wait 2s}{F9}{wait 1.25s}");
  // A fatal check, because the lines below index the items and a refused script has none.
  ASSERT_EQ(script.items.size(), 4u);
  EXPECT_EQ(script.items[0], (KeyScript::Item{0, Keystroke{'a', 0x1E}}));
  EXPECT_EQ(script.items[1], (KeyScript::Item{0, Keystroke{'b', 0x30}}));
  EXPECT_EQ(script.items[2], (KeyScript::Item{milliseconds(500), Keystroke{13, 0x1C}}));
  EXPECT_EQ(script.items[3], (KeyScript::Item{milliseconds(2500), Keystroke{0, 67}}));
  EXPECT_EQ(script.end_time, milliseconds(3750));
}

TEST(KeyScript, NamedKeys) {
  struct Case {
    const char* text;
    Keystroke key;
  };
  // A key with no character gives 0 and is told apart by its code alone. Ctrl with a letter gives
  // the letter's number in the alphabet (C is 3, Z is 26) and keeps the letter's code, which Alt-C
  // shares with Ctrl-C as 0x2E. Codes run on from F1 (59) to F10 (68), but F12 is 0x86, so it
  // cannot be counted up from F1. A lone closing brace types itself and needs no doubling.
  const Case cases[] = {
      {"{Esc}", {27, 0x01}},     {"{Tab}", {9, 0x0F}},    {"{Backspace}", {8, 0x0E}},
      {"{Del}", {0, 0x53}},      {"{Ins}", {0, 0x52}},    {"{Home}", {0, 0x47}},
      {"{End}", {0, 0x4F}},      {"{Left}", {0, 0x4B}},   {"{Right}", {0, 0x4D}},
      {"{Up}", {0, 0x48}},       {"{Down}", {0, 0x50}},   {"{F1}", {0, 59}},
      {"{F10}", {0, 68}},        {"{F12}", {0, 0x86}},    {"{Alt-X}", {0, 0x2D}},
      {"{alt-c}", {0, 0x2E}},    {"{Ctrl-C}", {3, 0x2E}}, {"{CTRL-Z}", {26, 0x2C}},
      {"{Ctrl-End}", {0, 0x75}}, {"{Alt-9}", {0, 0x80}},  {"{{", {'{', 0x1A}},
      {"}", {'}', 0x1B}},
  };
  for (const Case& c : cases) {
    const KeyScript script = parse_ok(c.text);
    ASSERT_EQ(script.items.size(), 1u) << c.text;
    EXPECT_EQ(std::get<Keystroke>(script.items[0].input), c.key) << c.text;
  }
  // Kept out of the table because Ctrl-Break is an alternative of its own in the variant, and
  // std::get<Keystroke> would throw on it.
  const KeyScript brk = parse_ok("{Ctrl-Break}");
  EXPECT_TRUE(std::holds_alternative<KeyScript::CtrlBreak>(brk.items.at(0).input));
}

// {down KEY} and {up KEY}: the key's make or break code by its place, and on a press what the
// key types, at the same instant; the arrows named alone are still keys typed.
TEST(KeyScript, KeysPressedAndLetGoGiveTheirCodes) {
  using Change = KeyScript::Change;
  struct Case {
    const char* text;
    std::vector<std::variant<Keystroke, KeyScript::CtrlBreak, Change>> items;
  };
  // The inner flag separates keys that share a code: LCtrl and RCtrl are both 0x1D, with false and
  // true, and the arrows and Del carry true as well. Modifiers give a Change alone, since they
  // type nothing. A press can carry two different codes: F12 is pressed as 0x58 but types 0x86. In
  // the last row {down} and {up} without a key are still the arrows.
  const Case cases[] = {
      {"{down Space}", {Change{{0x39, false}, true}, Keystroke{' ', 0x39}}},
      {"{up space}", {Change{{0x39, false}, false}}},
      {"{down LCtrl}{up LCTRL}", {Change{{0x1D, false}, true}, Change{{0x1D, false}, false}}},
      {"{down RCtrl}{up rctrl}", {Change{{0x1D, true}, true}, Change{{0x1D, true}, false}}},
      {"{down LShift}{down RShift}{down LAlt}{down RAlt}",
       {Change{{0x2A, false}, true}, Change{{0x36, false}, true}, Change{{0x38, false}, true},
        Change{{0x38, true}, true}}},
      {"{down a}", {Change{{0x1E, false}, true}, Keystroke{'a', 0x1E}}},
      {"{down A}", {Change{{0x1E, false}, true}, Keystroke{'A', 0x1E}}},
      {"{down ,}{up ,}",
       {Change{{0x33, false}, true}, Keystroke{',', 0x33}, Change{{0x33, false}, false}}},
      {"{down Enter}", {Change{{0x1C, false}, true}, Keystroke{13, 0x1C}}},
      {"{down Esc}", {Change{{0x01, false}, true}, Keystroke{27, 0x01}}},
      {"{down F1}{down f12}",
       {Change{{0x3B, false}, true}, Keystroke{0, 0x3B}, Change{{0x58, false}, true},
        Keystroke{0, 0x86}}},
      {"{down Left}{up Del}",
       {Change{{0x4B, true}, true}, Keystroke{0, 0x4B}, Change{{0x53, true}, false}}},
      {"{down Down}{up Up}",
       {Change{{0x50, true}, true}, Keystroke{0, 0x50}, Change{{0x48, true}, false}}},
      {"{down}{up}", {Keystroke{0, 0x50}, Keystroke{0, 0x48}}},
  };
  for (const Case& c : cases) {
    const KeyScript script = parse_ok(c.text);
    ASSERT_EQ(script.items.size(), c.items.size()) << c.text;
    for (std::size_t i = 0; i < c.items.size(); ++i) {
      // No row holds a wait, so all items are expected at time 0, a press and the key it types
      // included.
      EXPECT_EQ(script.items[i], (KeyScript::Item{0, c.items[i]})) << c.text << " item " << i;
    }
  }
  // A press and its release a wait apart, and the most keys a script types counts a press once.
  const KeyScript keyed = parse_ok("{down Space}{wait 60ms}{up Space}");
  EXPECT_EQ(keyed.items.back().time, milliseconds(60));
  // 999,999 characters and one press make exactly 1,000,000 keys. The press yields two items, its
  // make code and the typed space, hence one item more than the key bound.
  std::string most(kMaxScriptKeys - 1, 'x');
  most.append("{down Space}");
  EXPECT_EQ(parse_key_script(most).items.size(), kMaxScriptKeys + 1);
  // The leading {down} is a valid arrow of 6 bytes and x is one more, so the refusal must fall at
  // byte 7, on the brace of the bad press or release.
  for (const char* unknown : {"{down}x{down Ctrl-A}", "{down}x{up F13}", "{down}x{down ab}",
                              "{down}x{up }", "{down}x{down Ctrl-Break}"}) {
    const auto error = refusal(unknown);
    ASSERT_TRUE(error) << unknown;
    EXPECT_EQ(error->position(), 7u) << unknown;
    EXPECT_NE(std::string(error->what()).find("unknown key in '{"), std::string::npos)
        << error->what();
  }
}

TEST(KeyScript, MalformedScriptsNameThePosition) {
  struct Case {
    const char* text;
    std::size_t position;
  };
  // A mistake inside braces is reported at the opening brace, also when the brace is never closed:
  // "ab{Enter" gives 2, not the end of the text. A byte that cannot be typed is reported at its
  // own offset, and a character of two bytes at its first. The waits fail for a missing number or
  // unit, an unknown unit, a sign, or a point with no digit after it.
  const Case cases[] = {
      {"ab{Enter", 2},  {"{F13}", 0},      {"x{wait}", 1},    {"x{wait 5}", 1},
      {"{wait 5m}", 0}, {"{wait -1s}", 0}, {"{wait 1.s}", 0}, {"{Alt-}", 0},
      {"abc\x01", 3},   {"\xC3\xA9", 0},   {"{Ctrl-1}", 0},   {"{}", 0},
  };
  for (const Case& c : cases) {
    const auto error = refusal(c.text);
    ASSERT_TRUE(error) << c.text;
    EXPECT_EQ(error->position(), c.position) << c.text;
    // The position stands both in the exception's field and in its text, and the two must agree.
    EXPECT_NE(std::string(error->what()).find("at position " + std::to_string(c.position)),
              std::string::npos)
        << error->what();
  }
}

TEST(KeyScript, WaitsThatAddUpPastTheTimeLimitAreRefusedAtTheWaitThatPassesIt) {
  // Each wait is just under 10^18 ns, so nine add up to about 9.0 * 10^18, below the 2^63 (about
  // 9.22 * 10^18) that a tenth would pass.
  std::string ten_long_waits;
  for (int i = 0; i < 10; ++i) ten_long_waits += "{wait 999999999s}";  // 17 bytes each
  struct Case {
    std::string text;
    Nanoseconds limit;
    std::optional<std::size_t> position;  // none: accepted
  };
  const Nanoseconds kForever = std::numeric_limits<Nanoseconds>::max();
  // The limit itself is still allowed; only going past it is refused, at the brace of the wait
  // that does so. In the fourth row a takes 1 byte, the wait 14 and b 1, which puts the second
  // wait at 16. In the last row 2000 + 1500 = 3500 ms passes 3499 by one, and the second wait
  // starts at 9.
  const Case cases[] = {
      {ten_long_waits, kForever, 9 * 17},  // 2^63 ns is passed at the tenth
      {ten_long_waits.substr(0, 9 * 17), kForever, std::nullopt},
      {"a{wait 360000s}b", seconds(360'000), std::nullopt},  // up to the limit exactly
      {"a{wait 360000s}b{wait 1ms}", seconds(360'000), 16},
      {"{wait 2s}{wait 1.5s}", milliseconds(3499), 9},
  };
  for (const Case& c : cases) {
    const auto error = refusal(c.text, {.time_limit = c.limit});
    if (!c.position) {
      EXPECT_FALSE(error) << c.text;
      continue;
    }
    ASSERT_TRUE(error) << c.text;
    EXPECT_EQ(error->position(), *c.position) << c.text;
    EXPECT_NE(std::string(error->what()).find("time limit of " + format_duration(c.limit)),
              std::string::npos)
        << error->what();
  }
}

TEST(KeyScript, LineBreaksTypeNothingOnlyWhereAsked) {
  struct Case {
    const char* text;
    bool skip;
    std::size_t keys;                     // when accepted
    std::optional<std::size_t> position;  // of the refusal
  };
  // Skipping applies between keys only: in the last row the line break stands inside braces, so
  // the wait is refused at its brace although skipping is on. The first row counts a, b, c, d and
  // Enter.
  const Case cases[] = {
      {"ab\ncd\r\n{Enter}\n", true, 5, std::nullopt},
      {"ab\ncd", false, 0, 2},
      {"ab\rcd", true, 0, 2},  // a lone CR is still a control character
      {"{wait\n1s}", true, 0, 0},
  };
  for (const Case& c : cases) {
    const auto error = refusal(c.text, {.skip_line_breaks = c.skip});
    if (!c.position) {
      ASSERT_FALSE(error) << c.text;
      EXPECT_EQ(parse_key_script(c.text, {.skip_line_breaks = c.skip}).items.size(), c.keys)
          << c.text;
    } else {
      ASSERT_TRUE(error) << c.text;
      EXPECT_EQ(error->position(), *c.position) << c.text;
    }
  }
}

// Read in pieces of any size, as a file is read block by block: the same items, the same end.
TEST(KeyScript, ReadInPiecesIsTheSameScript) {
  // These texts hold what a piece can cut in two: a doubled brace, CR LF, a key name, and a wait
  // with a long fraction.
  const std::string_view scripts[] = {
      "ab{wait 500ms}{Enter}{wait 2s}{F9}{wait 1.25s}",
      "{{x}{Ctrl-Break}{wait 123456789.123456ms}{alt-x}",
      "ab\r\ncd\n{Enter}\r\n",
      "{down RCtrl}{wait 1s}{up RCtrl}{down x}",
  };
  for (const std::string_view text : scripts) {
    const KeyScript whole = parse_key_script(text, {.skip_line_breaks = true});
    // Pieces of one byte split each pair and name at every place, so the reader has to carry its
    // state from one feed to the next.
    for (std::size_t size = 1; size <= 4; ++size) {
      KeyScript pieces;
      KeyScriptReader reader({.skip_line_breaks = true},
                             [&](const KeyScript::Item& item) { pieces.items.push_back(item); });
      // substr shortens the last piece when the size does not divide the text evenly.
      for (std::size_t at = 0; at < text.size(); at += size) reader.feed(text.substr(at, size));
      // The end time is known only once the reader is told that nothing follows, so finish comes
      // after the last feed.
      pieces.end_time = reader.finish();
      EXPECT_EQ(pieces.items, whole.items) << text << " in pieces of " << size;
      EXPECT_EQ(pieces.end_time, whole.end_time) << text << " in pieces of " << size;
    }
  }
}

// A mistake is refused at the byte that shows it, before anything after it is read: a byte
// that types nothing, a name longer than any key's, a key past the most a script may type.
TEST(KeyScript, MistakesAreFoundWithoutReadingOn) {
  const std::string max_keys(kMaxScriptKeys, 'x');
  struct Case {
    std::string text;  // fed without an end
    std::size_t position, line, column;
    std::string message;
  };
  const Case cases[] = {
      {std::string("ab\0\0\0", 5), 2, 1, 3, "only printable ASCII characters type themselves"},
      {std::string("a\n{\0", 4), 2, 2, 1, "unknown key '{...'"},
      {std::string("x\n\n {wait 1s").append(40, '0'), 4, 3, 2,
       std::string("bad wait '{wait 1s").append(25, '0').append("...'")},
      {std::string("{").append(40, 'a'), 0, 1, 1,
       std::string("unknown key '{").append(32, 'a').append("...'")},
      {max_keys + "x", kMaxScriptKeys, 1, kMaxScriptKeys + 1,
       "more than 1000000 keys (the most one script may type)"},
      {max_keys + "\n{Ctrl-Break}", kMaxScriptKeys + 1, 2, 1, "more than 1000000 keys"},
      {max_keys.substr(1) + "{{\n{{", kMaxScriptKeys + 2, 2, 1, "more than 1000000 keys"},
  };
  for (const Case& c : cases) {
    KeyScriptReader reader({.skip_line_breaks = true}, [](const KeyScript::Item&) {});
    try {
      // finish is never called, so the refusal has to come out of feed itself.
      reader.feed(c.text);
      ADD_FAILURE() << "taken: " << c.text.substr(0, 40);
    } catch (const KeyScriptError& error) {
      EXPECT_EQ(error.position(), c.position) << error.what();
      EXPECT_EQ(error.line(), c.line) << error.what();
      EXPECT_EQ(error.column(), c.column) << error.what();
      EXPECT_NE(std::string(error.what()).find(c.message), std::string::npos) << error.what();
    }
  }
  // Up to the bound is taken.
  EXPECT_EQ(parse_key_script(max_keys.substr(1) + "{Ctrl-Break}").items.size(), kMaxScriptKeys);
}

}  // namespace
}  // namespace pc
