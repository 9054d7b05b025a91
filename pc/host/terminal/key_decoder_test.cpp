/*
 * Checks KeyDecoder by feeding it byte strings and comparing the events that come out. The table
 * cases go through decode(), which feeds a whole string at one instant and then lets a second
 * pass, so input left pending is settled before the comparison. The timing tests hold a decoder
 * themselves and choose the time of each read, with one vector collecting the output across calls.
 * Expected results are vectors of whole TerminalInput values, so an extra, missing or misplaced
 * event fails a case. Two tests with seeded random input come last: one checks exact output, the
 * other only that nothing stays pending too long and that no key comes out empty.
 */
#include "pc/host/terminal/key_decoder.h"

#include <gtest/gtest.h>

#include <cctype>
#include <random>

namespace pc::host {
namespace {

using Kind = TerminalInput::Kind;

// A new decoder for each call keeps one case's state out of the next. The second of silence is
// twenty times kEscapeTimeout: a lone Esc yields nothing in feed() and becomes a key only in
// advance(), and an unfinished sequence is given up there.
std::vector<TerminalInput> decode(std::string_view bytes, KeyDecoderOptions options = {}) {
  KeyDecoder decoder(options);
  std::vector<TerminalInput> out;
  decoder.feed(bytes, 0, out);
  decoder.advance(seconds(1), out);
  return out;
}

// Each keystroke goes through key_input(), the decoder's own way to make an event from a key, so
// fields that belong to other kinds compare equal.
std::vector<TerminalInput> keys(std::initializer_list<Keystroke> list) {
  std::vector<TerminalInput> out;
  for (Keystroke k : list) out.push_back(key_input(k));
  return out;
}

// One row of the table. The name also becomes part of the test's name, so two rows may not differ
// in punctuation alone.
struct Case {
  const char* name;
  // An owning string, because some rows are joined at run time from literals and long runs of one
  // digit.
  std::string bytes;
  // An empty list states that the bytes are swallowed without any event.
  std::vector<TerminalInput> expected;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of Case.
// Without it a failure would print the members or raw bytes of the row instead of its name.
void PrintTo(const Case& c, std::ostream* os) {
  *os << c.name;
}

// Takes an int so that rows can write scan codes in decimal or hex (59 for F1, 0x85 for F11)
// without a cast. Only the low eight bits survive, so codes must stay below 256.
Keystroke ext(int scan_code) {
  return extended_key(static_cast<std::uint8_t>(scan_code));
}

// Carries no state of its own; it ties the row type to the TEST_P below and to the instantiation
// that supplies the rows.
class KeyDecoderTable : public testing::TestWithParam<Case> {};

TEST_P(KeyDecoderTable, DecodesToPcKeystrokes) {
  const Case& c = GetParam();
  EXPECT_EQ(decode(c.bytes), c.expected) << c.name;
}

// Literals are split where a hex digit follows an escape, because \x takes in as many hex digits
// as it finds: "\x1bC" would be the single value 1BCh, not Esc and C. A keystroke is written as
// character, then scan code. An example from the malformed UTF-8 row: C3h expects a continuation
// byte, gets 'a', and so is Meta with C3h & 7Fh = 43h, 'C', which gives Alt-C (2Eh); 'a' is then
// read afresh, FFh and 80h give control bytes 7Fh and 00h and so nothing, and 'b' is typed.
const Case kCases[] = {
    {"printable", "aZ ~", keys({{'a', 0x1E}, {'Z', 0x2C}, {' ', 0x39}, {'~', 0x29}})},
    {"enter", "\r", keys({{13, 0x1C}})},
    {"backspace 7Fh", "\x7f", keys({{8, 0x0E}})},
    {"backspace 08h", "\x08", keys({{8, 0x0E}})},
    {"tab", "\t", keys({{9, 0x0F}})},
    {"ctrl-c is the PC's ctrl-c", "\x03", keys({{3, 0x2E}})},
    {"ctrl-a and ctrl-z", "\x01\x1a", keys({{1, 0x1E}, {26, 0x2C}})},
    {"lone esc after the timeout", "\x1b", keys({{27, 0x01}})},
    {"esc esc", "\x1b\x1b", keys({{27, 0x01}, {27, 0x01}})},
    {"alt-x", "\x1bx", keys({ext(0x2D)})},
    {"alt-shift-c",
     "\x1b"
     "C",
     keys({ext(0x2E)})},
    {"alt-f alt-h alt-w",
     "\x1b"
     "f\x1bh\x1bw",
     keys({ext(0x21), ext(0x23), ext(0x11)})},
    {"alt-1 is F1",
     "\x1b"
     "1",
     keys({ext(59)})},
    {"alt-0 is F10",
     "\x1b"
     "0",
     keys({ext(68)})},
    {"alt-minus and alt-equals", "\x1b-\x1b=", keys({ext(0x82), ext(0x83)})},
    {"alt-o after the timeout", "\x1bO", keys({ext(0x18)})},
    {"xterm F1-F4", "\x1bOP\x1bOQ\x1bOR\x1bOS", keys({ext(59), ext(60), ext(61), ext(62)})},
    {"xterm F5-F12", "\x1b[15~\x1b[17~\x1b[18~\x1b[19~\x1b[20~\x1b[21~\x1b[23~\x1b[24~",
     keys({ext(63), ext(64), ext(65), ext(66), ext(67), ext(68), ext(0x85), ext(0x86)})},
    {"linux console F1-F5", "\x1b[[A\x1b[[B\x1b[[C\x1b[[D\x1b[[E",
     keys({ext(59), ext(60), ext(61), ext(62), ext(63)})},
    {"rxvt F1-F4", "\x1b[11~\x1b[12~\x1b[13~\x1b[14~", keys({ext(59), ext(60), ext(61), ext(62)})},
    {"arrows", "\x1b[A\x1b[B\x1b[C\x1b[D", keys({ext(0x48), ext(0x50), ext(0x4D), ext(0x4B)})},
    {"application arrows", "\x1bOA\x1bOD", keys({ext(0x48), ext(0x4B)})},
    {"home end xterm", "\x1b[H\x1b[F\x1bOH\x1bOF",
     keys({ext(0x47), ext(0x4F), ext(0x47), ext(0x4F)})},
    {"home end vt220 rxvt", "\x1b[1~\x1b[4~\x1b[7~\x1b[8~",
     keys({ext(0x47), ext(0x4F), ext(0x47), ext(0x4F)})},
    {"ins del pgup pgdn", "\x1b[2~\x1b[3~\x1b[5~\x1b[6~",
     keys({ext(0x52), ext(0x53), ext(0x49), ext(0x51)})},
    {"xterm ctrl forms", "\x1b[1;5D\x1b[1;5C\x1b[1;5H\x1b[1;5F\x1b[5;5~\x1b[6;5~",
     keys({ext(0x73), ext(0x74), ext(0x77), ext(0x75), ext(0x84), ext(0x76)})},
    {"rxvt ctrl forms", "\x1bOd\x1bOc\x1b[7^\x1b[8^\x1b[5^\x1b[6^",
     keys({ext(0x73), ext(0x74), ext(0x77), ext(0x75), ext(0x84), ext(0x76)})},
    {"xterm ctrl-F1 and shift-F5", "\x1b[1;5P\x1b[15;2~", keys({ext(0x5E), ext(0x58)})},
    {"xterm alt-F10", "\x1b[21;3~", keys({ext(0x71)})},
    {"old xterm modified F1", "\x1bO5P", keys({ext(0x5E)})},
    {"shift-tab", "\x1b[Z", keys({ext(0x0F)})},
    {"ctrl-break key", "\x1c", {TerminalInput{Kind::ctrl_break, {}, {}}}},
    {"emergency exit key", "\x1d", {TerminalInput{Kind::emergency_exit, {}, {}}}},
    {"device attributes",
     "\x1b[?62;4;22c",
     {TerminalInput{Kind::device_attributes, {}, {62, 4, 22}}}},
    {"utf-8 to the PC's upper half", "\xc3\xa9\xe2\x96\x91", keys({{0x82, 0}, {0xB0, 0}})},
    {"utf-8 to the first of the upper half", "\xc3\x87", keys({{0x80, 0}})},
    {"utf-8 the PC lacks",
     "\xe2\x82\xac"
     "a",
     keys({{'a', 0x1E}})},
    {"malformed utf-8 is eight-bit meta",
     "\xc3"
     "a\xff\x80"
     "b",
     keys({ext(0x2E), {'a', 0x1E}, {'b', 0x30}})},
    {"eight-bit meta alt-x", "\xf8", keys({ext(0x2D)})},
    {"eight-bit meta alt-a before a key",
     "\xe1"
     "b",
     keys({ext(0x1E), {'b', 0x30}})},
    {"eight-bit meta alt-h at the timeout", "\xe8", keys({ext(0x23)})},
    {"eight-bit meta alt-1 is F1 and alt-0 F10", "\xb1\xb0", keys({ext(59), ext(68)})},
    {"eight-bit meta alt-minus and alt-equals", "\xad\xbd", keys({ext(0x82), ext(0x83)})},
    {"eight-bit meta with a control byte is nothing", "\x83\x9b\xff", {}},
    {"mode report of xterm",
     "\x1b[?1036;2$y",
     {TerminalInput{Kind::mode_report, {}, {}, 1036, ModeState::reset}}},
    {"mode report of rxvt-unicode",
     "\x1b[?1039;0$y",
     {TerminalInput{Kind::mode_report, {}, {}, 1039, ModeState::not_recognised}}},
    {"mode report set",
     "\x1b[?1036;1$y",
     {TerminalInput{Kind::mode_report, {}, {}, 1036, ModeState::set}}},
    {"malformed mode reports", "\x1b[?1036;5$y\x1b[?;1$y\x1b[?1036$y\x1b[?1036;12$y", {}},
    {"unknown csi dropped whole", "a\x1b[99;1xb", keys({{'a', 0x1E}, {'b', 0x30}})},
    {"unknown tilde key", "\x1b[99~\x1b[1;9A\x1b[2A", {}},
    {"ctrl-alt has no code", "\x1b[1;7A", {}},
    {"overlong sequence dropped", "\x1b[?" + std::string(KeyDecoder::kMaxSequence, '1') + "cx",
     keys({{'x', 0x2D}})},
    {"control byte ends a sequence", "\x1b[1\x1c", {TerminalInput{Kind::ctrl_break, {}, {}}}},
    {"esc then ctrl-c", "\x1b\x03", keys({{27, 0x01}, {3, 0x2E}})},
    // Strings and reports from the terminal, never keys.
    {"osc title ended by bel",
     "a\x1b]0;TITLE\x07"
     "b",
     keys({{'a', 0x1E}, {'b', 0x30}})},
    {"osc colour answer ended by st", "\x1b]11;rgb:0000/0000/0000\x1b\\x", keys({{'x', 0x2D}})},
    {"osc with a utf-8 title",
     "\x1b]2;caf\xc3\xa9 \xe2\x96\x91\x07"
     "x",
     keys({{'x', 0x2D}})},
    {"dcs answer", "\x1bP1$r0;1m\x1b\\x", keys({{'x', 0x2D}})},
    {"apc answer", "\x1b_Gi=31;OK\x1b\\x", keys({{'x', 0x2D}})},
    {"pm and sos", "\x1b^note\x1b\\\x1bXtext\x1b\\x", keys({{'x', 0x2D}})},
    {"format effectors inside a string", "\x1bPa\r\n\tb\x08\x1b\\x", keys({{'x', 0x2D}})},
    {"lost terminator at the timeout", "\x1b]0;TITLE", {}},
    {"ctrl-break ends a string early",
     "\x1b]0;TI\x1c"
     "x",
     {TerminalInput{Kind::ctrl_break, {}, {}}, key_input({'x', 0x2D})}},
    {"emergency exit ends a string early",
     "\x1bPq\x1d",
     {TerminalInput{Kind::emergency_exit, {}, {}}}},
    {"ctrl-c ends a string early", "\x1b_ab\x03", keys({{3, 0x2E}})},
    {"esc without backslash ends a string early", "\x1b]0;T\x1b[A", keys({ext(0x48)})},
    {"esc at the end of a string at the timeout", "\x1b]0;T\x1b", {}},
    {"a string of 5000 bytes is dropped to its bel",
     "\x1b]" + std::string(5000, '1') +
         "\x07"
         "x",
     keys({{'x', 0x2D}})},
    {"a string of 5000 bytes is dropped to its st", "\x1bP" + std::string(5000, '1') + "\x1b\\x",
     keys({{'x', 0x2D}})},
    {"a long string's lost end at the timeout", "\x1b]" + std::string(5000, '1') + "x", {}},
    {"a long string cut by ctrl-break",
     "\x1b_" + std::string(5000, '1') +
         "\x1c"
         "x",
     {TerminalInput{Kind::ctrl_break, {}, {}}, key_input({'x', 0x2D})}},
    // The 8-bit forms (C1 controls) of an eight-bit terminal: dropped whole as well. In UTF-8,
    // the same bytes continue characters.
    {"8-bit osc ended by 8-bit st",
     "\x9d"
     "0;123\x9c"
     "x",
     keys({{'x', 0x2D}})},
    {"8-bit osc ended by bel",
     "\x9d"
     "2;title\x07"
     "x",
     keys({{'x', 0x2D}})},
    {"8-bit dcs ended by st",
     "\x90"
     "1$r0m\x1b\\x",
     keys({{'x', 0x2D}})},
    {"8-bit apc pm and sos",
     "\x9fGi=1;OK\x9c\x9enote\x9c\x98text\x9c"
     "x",
     keys({{'x', 0x2D}})},
    {"8-bit csi keys and an unknown csi",
     "\x9b"
     "A\x9b"
     "99;1xb",
     keys({ext(0x48), {'b', 0x30}})},
    {"8-bit csi device attributes",
     "\x9b?62;4c",
     {TerminalInput{Kind::device_attributes, {}, {62, 4}}}},
    {"8-bit dcs alone at the timeout", "\x90", {}},
    {"8-bit csi alone at the timeout", "\x9b", {}},
    {"8-bit string cut by ctrl-break",
     "\x9d"
     "0;T\x1c"
     "x",
     {TerminalInput{Kind::ctrl_break, {}, {}}, key_input({'x', 0x2D})}},
    {"8-bit string cut by esc",
     "\x9d"
     "0;T\x1b[A",
     keys({ext(0x48)})},
    {"8-bit string's lost end at the timeout",
     "\x9e"
     "abc",
     {}},
    {"utf-8 in a string holds c1 bytes",
     "\x9d"
     "2;\xc4\x9c \xf0\x9f\x98\x9c\x9c"
     "x\x1b]2;\xe2\x9c\x9c\x07"
     "y",
     keys({{'x', 0x2D}, {'y', 0x15}})},
    {"8-bit st after a lead byte of an eight-bit letter",
     "\x9d"
     "2;caf\xe9\x9c"
     "x",
     keys({{'x', 0x2D}})},
    {"utf-8 characters of c1 bytes", "\xc3\x9f\xc3\x9c", keys({{0xE1, 0}, {0x9A, 0}})},
    {"alt-shift-p alone",
     "\x1b"
     "P",
     keys({ext(0x19)})},
    {"alt-shift-x alone", "\x1bX", keys({ext(0x2D)})},
    {"alt-shift-x then ctrl-break",
     "\x1bX\x1c",
     {key_input(ext(0x2D)), TerminalInput{Kind::ctrl_break, {}, {}}}},
    {"alt-shift-x then esc", "\x1bX\x1b", keys({ext(0x2D), {27, 0x01}})},
    {"alt-shift-x then alt-x", "\x1bX\x1bx", keys({ext(0x2D), ext(0x2D)})},
    {"x10 mouse press and release", "\x1b[M !!\x1b[M#!!q", keys({{'q', 0x10}})},
    {"x10 mouse report with high bytes", "\x1b[M \xff\xc3x", keys({{'x', 0x2D}})},
    {"x10 mouse report cut by ctrl-break",
     "\x1b[M \x1c",
     {TerminalInput{Kind::ctrl_break, {}, {}}}},
    {"x10 mouse report at the timeout", "\x1b[M ", {}},
    {"sgr mouse report", "\x1b[<0;10;5M\x1b[<0;10;5mx", keys({{'x', 0x2D}})},
};

// GoogleTest accepts only letters, digits and underscores in these names, and stops the run if two
// are equal. "alt-x" becomes alt_x, so a row named "alt x" would clash with it.
INSTANTIATE_TEST_SUITE_P(Sequences, KeyDecoderTable, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<Case>& param_info) {
                           std::string name = param_info.param.name;
                           for (char& c : name) {
                             // The cast matters where char is signed: isalnum() is undefined for
                             // negative values other than EOF.
                             if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
                           }
                           return name;
                         });

// Primary device attributes as real terminals answer "Esc [ c", recorded from each.
struct RecordedAnswer {
  // Labels failures and, once its punctuation is replaced, names the test.
  const char* terminal;
  std::string answer;
  std::vector<int> attributes;  // 4: the terminal draws sixel images
};

void PrintTo(const RecordedAnswer& a, std::ostream* os) {
  *os << a.terminal;
}

// A second fixture is needed because TestWithParam is bound to one parameter type.
class DeviceAttributesOfRealTerminals : public testing::TestWithParam<RecordedAnswer> {};

TEST_P(DeviceAttributesOfRealTerminals, AreReadWhole) {
  const RecordedAnswer& a = GetParam();
  // Comparing with a vector of one element also rules out stray keys before or after the answer.
  // The extra parentheses around that vector keep the preprocessor from splitting the macro's
  // arguments at the commas inside the braces.
  EXPECT_EQ(decode(a.answer),
            (std::vector{TerminalInput{Kind::device_attributes, {}, a.attributes}}))
      << a.terminal;
}

// The leading number counts as an attribute too: "\x1b[?1;2c" gives {1, 2}. The longest answers
// here are 35 bytes, far longer than any key's sequence in kCases but well inside kMaxSequence.
const RecordedAnswer kRecordedAnswers[] = {
    {"xterm 379 as VT340 (-ti vt340)",
     "\x1b[?63;1;2;4;6;9;15;16;22;28c",
     {63, 1, 2, 4, 6, 9, 15, 16, 22, 28}},
    {"xterm 379 as VT420 (its default)",
     "\x1b[?64;1;2;6;9;15;16;17;18;21;22;28c",
     {64, 1, 2, 6, 9, 15, 16, 17, 18, 21, 22, 28}},
    {"xterm 379 as VT525 (-ti vt525)",
     "\x1b[?65;1;2;6;9;15;16;17;18;21;22;28c",
     {65, 1, 2, 6, 9, 15, 16, 17, 18, 21, 22, 28}},
    {"xterm 379 as VT220 (-ti vt220)",
     "\x1b[?62;1;2;6;9;15;16;22;28c",
     {62, 1, 2, 6, 9, 15, 16, 22, 28}},
    {"xterm 379 as VT100 (-ti vt100)", "\x1b[?1;2c", {1, 2}},
    {"rxvt-unicode 9.30", "\x1b[?1;2c", {1, 2}},
    {"tmux 3.3a", "\x1b[?1;2c", {1, 2}},
};

// The same replacement as for kCases, written again because the lambda's parameter has another
// type.
INSTANTIATE_TEST_SUITE_P(Recorded, DeviceAttributesOfRealTerminals,
                         testing::ValuesIn(kRecordedAnswers),
                         [](const testing::TestParamInfo<RecordedAnswer>& param_info) {
                           std::string name = param_info.param.terminal;
                           for (char& c : name) {
                             if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
                           }
                           return name;
                         });

// With the option off the digits keep their own Alt codes, 78h for Alt-1 and 81h for Alt-0, where
// the table's default rows expect 59 (F1) and 68 (F10).
TEST(KeyDecoder, AltDigitsCanStayAltDigits) {
  EXPECT_EQ(decode("\x1b"
                   "1\x1b"
                   "0",
                   {.alt_digits_are_function_keys = false}),
            keys({ext(0x78), ext(0x81)}));
}

TEST(KeyDecoder, EscapeWaitsForItsTimeout) {
  KeyDecoder decoder;
  std::vector<TerminalInput> out;
  decoder.feed("\x1b", milliseconds(100), out);
  // The deadline is absolute, not a time left: arrival at 100 ms plus the 50 ms timeout.
  EXPECT_EQ(decoder.deadline(), milliseconds(150));
  decoder.advance(milliseconds(149), out);
  EXPECT_TRUE(out.empty());
  // The limit is inclusive: at 149 ms the Esc may still begin a sequence, at exactly 150 ms it is
  // a key.
  decoder.advance(milliseconds(150), out);
  EXPECT_EQ(out, keys({{27, 0x01}}));
  EXPECT_EQ(decoder.deadline(), std::nullopt);
}

// The wait starts again with each read. The whole sequence takes 98 ms, nearly twice the timeout,
// but its gaps are 49 ms each, so it is still read as one F10. A timeout counted from the first
// Esc would break it apart.
TEST(KeyDecoder, SequenceSplitAcrossReadsWithinTheTimeout) {
  KeyDecoder decoder;
  std::vector<TerminalInput> out;
  decoder.feed("\x1b", 0, out);
  decoder.feed("[2", milliseconds(49), out);
  decoder.feed("1~", milliseconds(98), out);
  EXPECT_EQ(out, keys({ext(68)}));
}

TEST(KeyDecoder, LateRestOfASequenceIsNoKey) {
  // Esc, then "[A" long after: the Esc key and the stray "[A" as typed characters.
  KeyDecoder decoder;
  std::vector<TerminalInput> out;
  decoder.feed("\x1b", 0, out);
  // Arriving exactly at the deadline is too late to join the Esc. feed() first settles what the
  // elapsed time completed, so the Esc key comes out before x is read; one millisecond earlier the
  // two would be Alt-X.
  decoder.feed("x", milliseconds(50), out);
  EXPECT_EQ(out, keys({{27, 0x01}, {'x', 0x2D}}));
}

TEST(KeyDecoder, ControlStringSplitAcrossReadsWithinTheTimeout) {
  KeyDecoder decoder;
  std::vector<TerminalInput> out;
  decoder.feed("\x1b]11;rgb:", 0, out);
  // The read ends on the Esc of the terminator, so the decoder must remember across calls that it
  // is half way through ST. The backslash 40 ms later completes it, and only q is typed.
  decoder.feed("ffff/ffff/ffff\x1b", milliseconds(40), out);
  decoder.feed("\\q", milliseconds(80), out);
  EXPECT_EQ(out, keys({{'q', 0x10}}));
}

TEST(KeyDecoder, ControlStringWithALostTerminatorEndsAtTheTimeout) {
  // A string that stops short swallows only what arrives at once after it.
  KeyDecoder decoder;
  std::vector<TerminalInput> out;
  decoder.feed("\x1bP1$r", milliseconds(100), out);
  EXPECT_EQ(decoder.deadline(), milliseconds(150));
  // One millisecond before the deadline "ab" still belongs to the string: it is swallowed and
  // moves the deadline to 149 + 50 = 199 ms.
  decoder.feed("ab", milliseconds(149), out);
  EXPECT_EQ(decoder.deadline(), milliseconds(199));
  // At 199 ms the string is given up before the new bytes are read, so c and d are typed.
  decoder.feed("cd", milliseconds(199), out);
  EXPECT_EQ(out, keys({{'c', 0x2E}, {'d', 0x20}}));
}

// Unlike a lone Esc, an introducer that has begun but lacks its final byte leaves nothing behind,
// not even the Esc key.
TEST(KeyDecoder, IncompleteSequenceAtTheTimeoutIsDropped) {
  EXPECT_TRUE(decode("\x1b[1;5").empty());
  EXPECT_TRUE(decode("\x1b[[").empty());
}

// Random streams of known keys, typed text and unknown sequences: exactly the known keys come
// out, in order, and nothing from inside an unknown sequence.
TEST(KeyDecoder, UnknownSequencesNeverYieldKeys) {
  // A piece of input with the events it must give.
  struct Token {
    std::string bytes;
    // Hides the helper keys() only inside this struct; the initialisers below still call the
    // helper.
    std::vector<TerminalInput> keys;
  };
  // Each token has to be complete without a timeout, since the stream arrives at one instant and
  // the next token follows directly. Esc O alone, for example, could not be listed: a following
  // byte would be taken as its continuation.
  const std::vector<Token> known = {
      {"\x1b[A", keys({ext(0x48)})},    {"\x1bOP", keys({ext(59)})},
      {"\x1b[21~", keys({ext(68)})},    {"\x1b[[E", keys({ext(63)})},
      {"\x1b[1;5D", keys({ext(0x73)})}, {"q", keys({{'q', 0x10}})},
      {"\x1bx", keys({ext(0x2D)})},     {"\r", keys({{13, 0x1C}})},
      {"\xc3\xa9", keys({{0x82, 0}})},  {"7", keys({{'7', 0x08}})},
  };
  // A fixed seed gives the same streams on every run. The standard defines this engine's output,
  // and taking remainders avoids the library distributions, whose results may differ between
  // implementations.
  std::mt19937 engine(12345);
  // The engine's result type may be wider than 32 bits, but its values are not, so the cast loses
  // nothing.
  auto random = [&] { return static_cast<unsigned>(engine()); };
  // The sixteen bytes 30h to 3Fh; the remainder by 16 below relies on that length.
  const std::string parameter_bytes = "0123456789;:<=>?";
  // Final bytes that keys use, such as A to D, F, H, P to S and ~, are left out. M can stay
  // because it opens a mouse report only directly after Esc [, and the 9 placed before the
  // parameters prevents that.
  const std::string finals = "@EGIJKLMNTUVWXYz{|}`abcdefghijklmnopqrstuvwxy";
  // Letters, digits and format effectors: what could pass for keys inside a string.
  const std::string string_bytes = "aZ09;:/ \t\r\n[A\x7f\xc3\xa9";
  // In order: OSC, DCS, APC, PM and SOS.
  const std::string introducers = "]P_^X";
  const std::string terminators[] = {"\x07", "\x1b\\"};
  for (int round = 0; round < 500; ++round) {
    std::string stream;
    std::vector<TerminalInput> expected;
    for (int t = 0; t < 20; ++t) {
      // Three of the six values fall to the last branch, so about half the tokens are known keys
      // and half are noise.
      const unsigned kind = random() % 6;
      if (kind == 0) {
        // An unknown CSI: parameters that no key uses, and a final byte no row has.
        std::string s = "\x1b[9";
        // None to five further parameter bytes, in any order, so malformed parameter lists occur
        // as well.
        for (unsigned n = random() % 6; n > 0; --n) s += parameter_bytes[random() % 16];
        s += finals[random() % finals.size()];
        stream += s;
      } else if (kind == 1) {
        // A control string, ended by BEL or ST.
        std::string s = std::string("\x1b") + introducers[random() % introducers.size()];
        // The length may be zero. Esc P directly followed by its terminator must still vanish,
        // although Esc P followed by nothing is Alt-P. Bytes are drawn singly, so a UTF-8 lead
        // byte may stand without its continuation, even right before the terminator.
        for (unsigned n = random() % 12; n > 0; --n)
          s += string_bytes[random() % string_bytes.size()];
        stream += s + terminators[random() % 2];
      } else if (kind == 2) {
        // An X10 mouse report: button, column and row.
        stream += "\x1b[M";
        // Gives 20h to FFh. Control bytes are avoided because one of them could cut the report
        // short; high bytes are wanted, since inside a report they are neither Meta nor the start
        // of a UTF-8 character.
        for (int n = 0; n < 3; ++n) stream += static_cast<char>(0x20 + random() % 0xE0);
      } else {
        const Token& token = known[random() % known.size()];
        stream += token.bytes;
        // Only this branch adds to the expectation; the noise of the other three must leave no
        // trace.
        expected.insert(expected.end(), token.keys.begin(), token.keys.end());
      }
    }
    // PrintToString() escapes control bytes, so a failing stream can be read and copied into a
    // table row.
    EXPECT_EQ(decode(stream), expected) << testing::PrintToString(stream);
  }
}

// Random bytes have no expected output to compare with, so this checks only properties that hold
// for any input.
TEST(KeyDecoder, RandomBytesKeepItBounded) {
  std::mt19937 engine(777);
  auto random = [&] { return static_cast<unsigned>(engine()); };
  KeyDecoder decoder;
  std::vector<TerminalInput> out;
  Nanoseconds now = 0;
  for (int i = 0; i < 20000; ++i) {
    std::string chunk;
    // A chunk has up to seven bytes and may be empty; an empty one still tells the decoder the new
    // time.
    for (unsigned n = random() % 8; n > 0; --n) chunk += static_cast<char>(random() % 256);
    // Gaps of 0 to 79 ms lie on both sides of the 50 ms timeout, so sequences are sometimes
    // continued and sometimes given up.
    now += static_cast<Nanoseconds>(random() % 80) * kNanosecondsPerMillisecond;
    decoder.feed(chunk, now, out);
    if (const auto d = decoder.deadline()) {
      // What is pending cannot have arrived after now, so its deadline is at most one full timeout
      // ahead.
      EXPECT_LE(*d, now + KeyDecoder::kEscapeTimeout);
    }
  }
  // The last chunk may end inside a sequence or string; a second of silence must clear it whatever
  // state it left.
  decoder.advance(now + seconds(1), out);
  EXPECT_EQ(decoder.deadline(), std::nullopt);
  for (const TerminalInput& input : out) {
    if (input.kind == Kind::key) {
      // Either half is enough: é is character 82h with scan code 0. A key with both at zero would
      // carry nothing.
      EXPECT_TRUE(input.key.character != 0 || input.key.scan_code != 0);
    }
  }
}

}  // namespace
}  // namespace pc::host
