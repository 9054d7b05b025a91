#include "pc/cp437.h"

#include <gtest/gtest.h>

#include <set>

namespace pc {
namespace {

TEST(Cp437, EveryCodeIsAPrintableGlyphAndNoneRepeats) {
  std::set<char32_t> seen;
  for (int code = 0; code < 256; ++code) {
    const char32_t c = cp437_to_unicode(static_cast<std::uint8_t>(code));
    // No C0 or C1 control, no DEL: nothing that a terminal would act on.
    EXPECT_FALSE(c < 0x20 || (c >= 0x7F && c < 0xA0)) << "code " << code;
    if (code != 0) {  // 0 and 32 share the blank
      EXPECT_TRUE(seen.insert(c).second) << "code " << code;
    }
  }
  EXPECT_EQ(cp437_to_unicode(0x01), U'☺');
  EXPECT_EQ(cp437_to_unicode(0x1B), U'←');
  EXPECT_EQ(cp437_to_unicode(0xB3), U'│');
  EXPECT_EQ(cp437_to_unicode(0xDB), U'█');
  EXPECT_EQ(cp437_to_utf8('A'), "A");
  EXPECT_EQ(cp437_to_utf8(0x07), "\xE2\x80\xA2");  // the bullet, not a bell
  EXPECT_EQ(unicode_to_cp437(U'é'), 0x82);
  EXPECT_EQ(unicode_to_cp437(U'€'), -1);
}

}  // namespace
}  // namespace pc
