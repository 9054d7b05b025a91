/*
 * Checks how a keystroke becomes one 16-bit code: its character when it has one, otherwise its
 * scan code in the high byte.
 */
#include "grouptrainer/console/key_code.h"

#include <gtest/gtest.h>

namespace grouptrainer {
namespace {

TEST(KeyCode, CharactersAreTheirCodeAndOtherKeysTheirScanCodeHigh) {
  EXPECT_EQ(key_code(pc::printable_key('a')), 97);
  EXPECT_EQ(key_code(pc::printable_key('Z')), 90);
  // Enter has both a character and a scan code, and the character wins.
  EXPECT_EQ(key_code({13, pc::scan::kEnter}), 13);
  EXPECT_EQ(key_code({0xE1, 0}), 0xE1);  // a code-page-437 character typed in
  EXPECT_EQ(key_code(pc::function_key(1)), 0x3B00);
  EXPECT_EQ(key_code(pc::function_key(10)), 0x4400);
  EXPECT_EQ(key_code(pc::alt_letter_key('c')), 0x2E00);
  EXPECT_EQ(key_code(pc::alt_letter_key('x')), 0x2D00);
  EXPECT_EQ(key_code(pc::alt_letter_key('w')), 0x1100);
}

TEST(KeyCode, ScanCodesFrom80hAreNegative) {
  EXPECT_EQ(key_code(pc::alt_digit_key(9)), static_cast<KeyCode>(-32768));  // 0x8000
  EXPECT_LT(key_code(pc::function_key(11)), 0);
  // FFh becomes 0xFF00, which is -256, while 7Fh becomes 0x7F00 and stays positive.
  EXPECT_LT(key_code(pc::extended_key(0xFF)), 0);
  EXPECT_GT(key_code(pc::extended_key(0x7F)), 0);
}

}  // namespace
}  // namespace grouptrainer
