#include "copydrill/console/numbers/exact_decimal.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>

namespace copydrill {
namespace {

TEST(ExactDecimal, SmallCases) {
  EXPECT_EQ(exact_decimal(0.0f), Decimal{});
  EXPECT_EQ(exact_decimal(1.0f), (Decimal{"1", 0}));
  EXPECT_EQ(exact_decimal(100.25f), (Decimal{"10025", 2}));
  EXPECT_EQ(exact_decimal(0.5f), (Decimal{"5", -1}));
  // 0.1 as a float is 0.100000001490116119384765625.
  EXPECT_EQ(exact_decimal(0.1f), (Decimal{"100000001490116119384765625", -1}));
  EXPECT_EQ(exact_decimal(16777216.0f), (Decimal{"16777216", 7}));
}

// The integer path and the library's printing agree on every float they may meet: whole
// ranges of bit patterns at the ends of the integer path, and a million floats at random.
TEST(ExactDecimal, AgreesWithThePrintedExpansionOnAnyFloat) {
  const auto check = [](std::uint32_t bits) {
    const float value = std::bit_cast<float>(bits & 0x7FFFFFFFu);
    if (!std::isfinite(value)) return;
    ASSERT_EQ(exact_decimal(value), printed_exact_decimal(value)) << value << " " << bits;
  };
  for (const float around :
       {0.0f, std::ldexp(1.0f, -20), std::ldexp(1.0f, -21), 1.0f, 100.0f, std::ldexp(1.0f, 127),
        std::ldexp(1.0f, 128), std::numeric_limits<float>::min(),
        std::numeric_limits<float>::max()}) {
    const auto centre = std::bit_cast<std::uint32_t>(around);
    for (std::uint32_t d = 0; d < 3000; ++d) {
      check(centre + d);
      check(centre - d);
    }
  }
  std::mt19937 random(7);
  for (int i = 0; i < 1'000'000; ++i) check(static_cast<std::uint32_t>(random()));
}

}  // namespace
}  // namespace copydrill
