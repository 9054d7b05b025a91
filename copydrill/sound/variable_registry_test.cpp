/*
 * Checks the byte layout of references and that lookup answers only for a registered handle with
 * its own type code.
 */
#include "copydrill/sound/variable_registry.h"

#include <gtest/gtest.h>

namespace copydrill {
namespace {

TEST(VariableRegistry, ReferencesCarryTypeCodeAndHandleLowByteFirst) {
  VariableRegistry registry;
  Real tempo = 120;
  Text music;
  std::int16_t count = 0;
  double wide = 0;
  const Variable t = registry.add(tempo);
  const Variable m = registry.add(music);
  // The length is given because the last byte is zero, where a plain literal would end.
  EXPECT_EQ(make_reference(t), Text("\x04\x01\x00", 3));
  EXPECT_EQ(make_reference(m), Text("\x03\x02\x00", 3));
  EXPECT_EQ(make_reference(registry.add(count))[0], 2);
  EXPECT_EQ(make_reference(registry.add(wide))[0], 8);
  // This handle was never registered: packing needs no registry. 0x1234 splits into 0x34, then
  // 0x12.
  EXPECT_EQ(make_reference({VariableType::text, 0x1234}), Text("\x03\x34\x12", 3));
}

TEST(VariableRegistry, FindsOnlyWhatItRegisteredUnderItsOwnType) {
  VariableRegistry registry;
  Real tempo = 120;
  const Variable t = registry.add(tempo);
  // The raw code 4 stands for single_real, as it would arrive from a music string.
  const auto found = registry.find(4, t.handle);
  ASSERT_TRUE(found);
  EXPECT_EQ(std::get<const Real*>(*found), &tempo);
  EXPECT_FALSE(registry.find(3, t.handle));  // not a text
  EXPECT_FALSE(registry.find(4, 0));         // no handle 0
  EXPECT_FALSE(registry.find(4, 2));         // not registered
  EXPECT_FALSE(registry.find(4, 0xFFFF));
}

}  // namespace
}  // namespace copydrill
