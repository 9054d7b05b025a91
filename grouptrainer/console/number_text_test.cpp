#include "grouptrainer/console/number_text.h"

#include <gtest/gtest.h>

#include <string>

namespace grouptrainer {
namespace {

TEST(ToInt, ReadsTheLeadingDecimalNumber) {
  const struct {
    std::string text;
    std::int16_t value;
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
       3},              // the text ends at its terminator
      {"70000", 4464},  // the low 16 bits of the 32-bit value
      {"-32768", -32768},
      {"99999999999", static_cast<std::int16_t>(99999999999LL & 0xFFFF)},
  };
  for (const auto& c : cases) EXPECT_EQ(to_int(c.text), c.value) << '"' << c.text << '"';
}

TEST(ScanNumber, SkipsBlanksAndTakesASignAndDigits) {
  EXPECT_EQ(scan_number("  -12ab"), -12);
  EXPECT_EQ(scan_number("\r\n\t 7"), 7);
  EXPECT_EQ(scan_number("40000"), static_cast<std::int16_t>(40000 - 65536));
  EXPECT_EQ(scan_number("letters"), std::nullopt);
  EXPECT_EQ(scan_number(""), std::nullopt);
  EXPECT_EQ(scan_number("-"), std::nullopt);
  EXPECT_EQ(scan_number("+3"), std::nullopt);
}

}  // namespace
}  // namespace grouptrainer
