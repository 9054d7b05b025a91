/*
 * Runs tables of typed texts through both number readers, which share the sign and digit rules but
 * differ in the blanks they skip and in how they report a missing or unfit number.
 */
#include "grouptrainer/console/number_text.h"

#include <gtest/gtest.h>

#include <string>

namespace grouptrainer {
namespace {

TEST(ToInt, ReadsTheLeadingDecimalNumberAndRefusesOneOutOf16Bits) {
  // A sign counts only with a digit right behind it, so "- 7" gives 0. The long row of nines
  // cannot overflow: the sum stops growing once it reaches 32769 or more, here at 99999.
  const struct {
    // A std::string with a given length, so that one case can carry a terminator in its middle.
    std::string text;
    std::optional<std::int16_t> value;
  } cases[] = {
      {"", 0},
      {" 25", 25},
      {"+5", 0},
      {"\t -7x", -7},
      {"- 7", 0},
      {"\t-7x", -7},
      {"15", 15},
      {"abc", 0},
      {"1 2", 1},
      {"12\r", 12},
      {std::string("3\0"
                   "9",
                   3),
       3},  // the text ends at its terminator
      {"-32768", -32768},
      {"32767", 32767},
      {"0000000000032767", 32767},  // leading zeros are no digits too many
      // Out of range, where the low 16 bits would give another value (4464, 5, 120...).
      {"70000", std::nullopt},
      {"65541", std::nullopt},
      {"65656", std::nullopt},
      {"32768", std::nullopt},
      {"-32769", std::nullopt},
      {"99999999999", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(to_int(c.text), c.value) << '"' << c.text << '"';
}

TEST(ScanNumber, SkipsBlanksAndTakesASignAndDigits) {
  using Kind = TypedNumber::Kind;
  const struct {
    const char* line;
    TypedNumber number;
  } cases[] = {
      {"  -12ab", {Kind::number, -12}},
      {"\r\n\t 7", {Kind::number, 7}},
      {"1\t5", {Kind::number, 1}},
      {"-32768", {Kind::number, -32768}},
      {"40000", {Kind::out_of_range, 0}},
      {"65541", {Kind::out_of_range, 0}},
      {"-99999999999999", {Kind::out_of_range, 0}},
      {"letters", {}},
      {"", {}},
      {"-", {}},
      {"+3", {}},
  };
  for (const auto& c : cases) {
    const TypedNumber number = scan_number(c.line);
    EXPECT_EQ(number.kind, c.number.kind) << '"' << c.line << '"';
    // The value is compared for every kind: without a usable number it must stay 0.
    EXPECT_EQ(number.value, c.number.value) << '"' << c.line << '"';
  }
}

}  // namespace
}  // namespace grouptrainer
