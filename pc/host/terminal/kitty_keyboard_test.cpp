// The keyboard protocol's reports as the key decoder reads them. The reports are kitty's own
// (0.26, flags 31, keys pressed as X key events under Xvfb, Num Lock on in the later ones).
#include "pc/host/terminal/kitty_keyboard.h"

#include <gtest/gtest.h>

#include <cctype>

#include "pc/host/terminal/key_decoder.h"

namespace pc::host {
namespace {

using Kind = TerminalInput::Kind;

// The protocol's answer to the start's question, as kitty gives it before the flags are pushed.
constexpr std::string_view kAnswer = "\x1b[?0u";

std::vector<TerminalInput> decode(std::string_view bytes) {
  KeyDecoder decoder;
  std::vector<TerminalInput> out;
  decoder.feed(bytes, 0, out);
  decoder.advance(seconds(1), out);
  return out;
}

// One thing a case expects: a make or break code, or what `legacy`, the bytes the same keys send
// in xterm, decodes to there: the programs see each key exactly as in any other terminal.
struct Expected {
  enum class What { make, release, typed } what;
  ScanKey place;
  std::string legacy;
};
Expected make(ScanKey place) {
  return {Expected::What::make, place, {}};
}
Expected brk(ScanKey place) {
  return {Expected::What::release, place, {}};
}
Expected typed(std::string legacy) {
  return {Expected::What::typed, {}, std::move(legacy)};
}
constexpr ScanKey key(int code, bool extended = false) {
  return {static_cast<std::uint8_t>(code), extended};
}

std::vector<TerminalInput> expected_inputs(const std::vector<Expected>& list) {
  std::vector<TerminalInput> out;
  for (const Expected& e : list) {
    if (e.what == Expected::What::typed) {
      const std::vector<TerminalInput> keys = decode(e.legacy);
      EXPECT_FALSE(keys.empty()) << testing::PrintToString(e.legacy);
      out.insert(out.end(), keys.begin(), keys.end());
    } else {
      TerminalInput change{Kind::key_change, {}, {}};
      change.place = e.place;
      change.pressed = e.what == Expected::What::make;
      out.push_back(change);
    }
  }
  return out;
}

struct Case {
  const char* name;
  std::string reports;
  std::vector<Expected> expected;
};

void PrintTo(const Case& c, std::ostream* os) {
  *os << c.name;
}

class KittyKeyReports : public testing::TestWithParam<Case> {};

TEST_P(KittyKeyReports, AreMakeAndBreakCodesAndTheKeysTheyType) {
  const Case& c = GetParam();
  std::vector<TerminalInput> expected = expected_inputs(c.expected);
  TerminalInput answer{Kind::key_reports, {}, {}};
  expected.insert(expected.begin(), answer);
  EXPECT_EQ(decode(std::string(kAnswer) + c.reports), expected) << c.name;
}

const Case kCases[] = {
    {"space", "\x1b[32;;32u\x1b[32;1:3u", {make(place::kSpace), typed(" "), brk(place::kSpace)}},
    {"left ctrl alone",
     "\x1b[57442u\x1b[57442;5:3u",
     {make(place::kLeftCtrl), brk(place::kLeftCtrl)}},
    {"right ctrl alone",
     "\x1b[57448;5u\x1b[57448;5:3u",
     {make(place::kRightCtrl), brk(place::kRightCtrl)}},
    {"both ctrls, let go in turn",
     "\x1b[57442u\x1b[57448;5u\x1b[57442;5:3u\x1b[57448;5:3u",
     {make(place::kLeftCtrl), make(place::kRightCtrl), brk(place::kLeftCtrl),
      brk(place::kRightCtrl)}},
    {"space held: repeats type, one make",
     "\x1b[32;129;32u\x1b[32;129:2;32u\x1b[32;129:2;32u\x1b[32;129:3u",
     {make(place::kSpace), typed(" "), typed(" "), typed(" "), brk(place::kSpace)}},
    {"shifted letter",
     "\x1b[57441u\x1b[97:65;2;65u\x1b[57441;2:3u\x1b[97;1:3u",
     {make(place::kLeftShift), make(key(0x1E)), typed("A"), brk(place::kLeftShift),
      brk(key(0x1E))}},
    {"alt-x",
     "\x1b[57443u\x1b[120;3u\x1b[57443;3:3u\x1b[120;1:3u",
     {make(place::kLeftAlt), make(key(0x2D)), typed("\x1bx"), brk(place::kLeftAlt),
      brk(key(0x2D))}},
    {"alt-shift-a",
     "\x1b[97:65;132u",
     {make(key(0x1E)), typed("\x1b"
                             "A")}},
    {"alt-1 is F1",
     "\x1b[49;131u",
     {make(key(0x02)), typed("\x1b"
                             "1")}},
    {"ctrl-c and ctrl-a",
     "\x1b[99;5u\x1b[97;133u",
     {make(key(0x2E)), typed("\x03"), make(key(0x1E)), typed("\x01")}},
    {"ctrl-backslash is ctrl-break",
     "\x1b[92;5u\x1b[92;1:3u",
     {make(key(0x2B)), typed("\x1c"), brk(key(0x2B))}},
    {"ctrl-bracket is the emergency exit", "\x1b[93;5u", {make(key(0x1B)), typed("\x1d")}},
    {"esc at once", "\x1b[27u\x1b[27;1:3u", {make(key(0x01)), typed("\x1b"), brk(key(0x01))}},
    {"enter, backspace, tab, back tab",
     "\x1b[13u\x1b[127u\x1b[9u\x1b[9;2u",
     {make(key(0x1C)), typed("\r"), make(key(0x0E)), typed("\x7f"), make(key(0x0F)), typed("\t"),
      make(key(0x0F)), typed("\x1b[Z")}},
    {"keypad enter",
     "\x1b[57414u\x1b[57414;1:3u",
     {make(key(0x1C, true)), typed("\r"), brk(key(0x1C, true))}},
    {"F1 and F3 as SS3 keys",
     "\x1b[P\x1b[1;1:3P\x1b[R",
     {make(key(0x3B)), typed("\x1bOP"), brk(key(0x3B)), make(key(0x3D)), typed("\x1bOR")}},
    {"F3, F5, F10, F12 as numbered keys",
     "\x1b[13~\x1b[15~\x1b[21~\x1b[21;1:3~\x1b[24~",
     {make(key(0x3D)), typed("\x1b[13~"), make(key(0x3F)), typed("\x1b[15~"), make(key(0x44)),
      typed("\x1b[21~"), brk(key(0x44)), make(key(0x58)), typed("\x1b[24~")}},
    {"cursor keys, plain and modified",
     "\x1b[A\x1b[1;1:3A\x1b[1;2A\x1b[1;133D",
     {make(key(0x48, true)), typed("\x1b[A"), brk(key(0x48, true)), make(key(0x48, true)),
      typed("\x1b[1;2A"), make(key(0x4B, true)), typed("\x1b[1;5D")}},
    {"home and delete",
     "\x1b[H\x1b[3~",
     {make(key(0x47, true)), typed("\x1b[H"), make(key(0x53, true)), typed("\x1b[3~")}},
    {"keypad 1 with num lock",
     "\x1b[57360u\x1b[57400;129;49u\x1b[57360;129:3u\x1b[57400;129:3u",
     {make(key(0x45)), make(key(0x4F)), typed("1"), brk(key(0x45)), brk(key(0x4F))}},
    {"a character of another layout: no place",
     "\x1b[233;129u\x1b[233;129:3u",
     {typed("\xc3\xa9")}},
    // A key typed between the answer and the push: its legacy form, which for a text key is
    // no report (the grey keys' forms are the same in both: a press).
    {"text typed before the flags were pushed", "x", {typed("x")}},
};

INSTANTIATE_TEST_SUITE_P(Kitty, KittyKeyReports, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<Case>& param_info) {
                           std::string name = param_info.param.name;
                           for (char& ch : name) {
                             if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
                           }
                           return name;
                         });

// Without the terminal's answer nothing is read as a report: a legacy terminal's keys are
// exactly what they were, with no codes.
TEST(KittyKeyReports, AreNotReadBeforeTheTerminalAnswered) {
  EXPECT_EQ(decode("\x1b[32;;32u\x1b[1;1:3A\x1b[A"), decode("\x1b[A"));
  EXPECT_EQ(decode("\x1b[A").size(), 1u);
}

// Reports that are not the protocol's are dropped whole, and leave nothing pending.
TEST(KittyKeyReports, MalformedOnesAreDropped) {
  for (const char* report : {"\x1b[97;1:4u", "\x1b[97;1:0u", "\x1b[;;u", "\x1b[u",
                             "\x1b[99999999999u", "\x1b[97;1;97;5u", "\x1b[97;300u",
                             "\x1b[97:1:2:3u", "\x1b[2;5A", "\x1b[1;1;65A", "\x1b[5u"}) {
    KeyDecoder decoder;
    std::vector<TerminalInput> out;
    decoder.feed(std::string(kAnswer) + report, 0, out);
    ASSERT_EQ(out.size(), 1u) << testing::PrintToString(std::string(report));
    EXPECT_EQ(decoder.deadline(), std::nullopt);
  }
}

// The answer gives the flags; a report's Esc key needs no timeout.
TEST(KittyKeyReports, TheAnswerGivesTheFlagsAndEscNeedsNoTimeout) {
  KeyDecoder decoder;
  std::vector<TerminalInput> out;
  decoder.feed("\x1b[?31u\x1b[27u", 0, out);
  ASSERT_EQ(out.size(), 3u);
  EXPECT_EQ(out[0].kind, Kind::key_reports);
  EXPECT_EQ(out[0].flags, 31);
  EXPECT_EQ(out[2], key_input(Keystroke{27, 0x01}));
  EXPECT_EQ(decoder.deadline(), std::nullopt);
}

}  // namespace
}  // namespace pc::host
