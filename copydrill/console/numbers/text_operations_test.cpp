/*
 * Exercises rounding to 16-bit integers, the text operations and the place recorded in a fatal
 * error. Failing calls go through error_of, which yields the kind of error to compare. Many cases
 * sit on either side of a limit, and texts holding a zero byte show that lengths are counted and
 * not found by a terminator.
 */
#include "copydrill/console/numbers/text_operations.h"
#include "copydrill/testing/fatal_error_testing.h"

#include <gtest/gtest.h>

#include "copydrill/console/base/fatal_error.h"
#include "copydrill/console/numbers/real_conversion.h"

namespace copydrill {
namespace {

using namespace std::string_literals;

TEST(RealConversion, RoundsHalvesAwayFromZeroWithinSixteenBits) {
  // The range applies after rounding: 32767.4 becomes 32767 and passes, while 32767.5 below
  // becomes 32768 and fails.
  const struct {
    Real value;
    int integer;
  } cases[] = {{2.5f, 3},     {-2.5f, -3},       {2.4999998f, 2},     {-0.5f, -1},
               {0.49f, 0},    {32767.4f, 32767}, {-32768.4f, -32768}, {-32768.0f, -32768},
               {112.5f, 113}, {1.0e-30f, 0}};
  for (const auto& c : cases) EXPECT_EQ(to_integer(c.value), c.integer) << c.value;

  // Not-a-number fails every comparison, so it is refused because to_integer tests for "not within
  // range".
  for (const Real bad : {32767.5f, -32768.5f, 1.0e10f, std::numeric_limits<Real>::infinity(),
                         std::numeric_limits<Real>::quiet_NaN()}) {
    EXPECT_EQ(error_of([&] { to_integer(bad); }), ErrorKind::overflow) << bad;
  }
  // Unlike to_integer, this goes down for negative values.
  EXPECT_EQ(integer_part(-2.5f), -3.0f);
  EXPECT_EQ(integer_part(2.9f), 2.0f);
}

TEST(TextOperations, CountBytesOfAnyValue) {
  // The s suffix keeps all three bytes; a plain literal would be cut at the zero byte.
  const Text with_zero = "a\0b"s;
  EXPECT_EQ(text_length(with_zero), 3.0f);
  EXPECT_FALSE(texts_equal(with_zero, "a"));
  EXPECT_TRUE(texts_equal(with_zero, "a"s + '\0' + "b"));
  EXPECT_FALSE(texts_equal("ab", "ab "));

  EXPECT_EQ(right_part("HELLO", 2), "LO");
  EXPECT_EQ(right_part("HELLO", 9), "HELLO");
  EXPECT_EQ(right_part("HELLO", 0), "");
  EXPECT_EQ(middle_part("HELLO", 2, 3), "ELL");
  EXPECT_EQ(middle_part("HELLO", 4, 10), "LO");
  // Position 6 is just past the 5 characters, which gives the empty text and no error.
  EXPECT_EQ(middle_part("HELLO", 6, 1), "");
  EXPECT_EQ(middle_part(with_zero, 2, 1), "\0"s);
  EXPECT_EQ(join_texts("AB", "CD"), "ABCD");
  EXPECT_EQ(character_of(0), "\0"s);
  EXPECT_EQ(character_of(255), "\xFF");
  // 64.6 rounds to 65, the code of "A".
  EXPECT_EQ(character_of(64.6f), "A");

  EXPECT_EQ(error_of([] { right_part("A", -1); }), ErrorKind::illegal_function_call);
  EXPECT_EQ(error_of([] { middle_part("A", 0, 1); }), ErrorKind::illegal_function_call);
  EXPECT_EQ(error_of([] { middle_part("A", 1, -1); }), ErrorKind::illegal_function_call);
  EXPECT_EQ(error_of([] { character_of(256); }), ErrorKind::illegal_function_call);
  EXPECT_EQ(error_of([] { character_of(-1); }), ErrorKind::illegal_function_call);
  // 20000 + 12768 is 32768, one over the limit; the join below lands exactly on it.
  EXPECT_EQ(error_of([] { join_texts(Text(20000, 'x'), Text(12768, 'y')); }),
            ErrorKind::illegal_function_call);
  EXPECT_EQ(join_texts(Text(20000, 'x'), Text(12767, 'y')).size(), 32767u);
}

TEST(TextOperations, ValueReadsTheNumberAtTheStart) {
  // "1E" reads as 1 because an exponent without digits counts as 0, and "1.2.3" stops at the
  // second point. "0E99999" is zero whatever its exponent, and "1E-60" is too small and becomes 0.
  const struct {
    const char* text;
    Real value;
  } cases[] = {{"12", 12.0f},
               {"  -3.5xyz", -3.5f},
               {"abc", 0.0f},
               {"", 0.0f},
               {"1E3", 1000.0f},
               {"1e-2", 0.01f},
               {"+.5", 0.5f},
               {"5-25", 5.0f},
               {"1.2.3", 1.2f},
               {"1E", 1.0f},
               {"-", 0.0f},
               {"0E99999", 0.0f},
               {"1E-60", 0.0f},
               {"12 3", 12.0f},
               {"3.4028235E38", 3.4028235e38f},
               {"0.1677659", 0.1677659f}};
  for (const auto& c : cases) EXPECT_EQ(value_of_text(c.text), c.value) << c.text;
  EXPECT_EQ(error_of([] { value_of_text("1E39"); }), ErrorKind::overflow);
  // The exponent stops growing once it reaches the reader's limit, so this long run of digits ends
  // as an overflow of the real and not of the counter.
  EXPECT_EQ(error_of([] { value_of_text("-1E99999999999"); }), ErrorKind::overflow);
}

TEST(FatalPlace, NamesTheCallSiteStably) {
  // Returns the place carried by the error, or 0 when nothing was thrown.
  const auto place_of_failure = [](const std::function<void()>& operation) {
    try {
      operation();
    } catch (const FatalError& error) {
      return error.place();
    }
    return 0u;
  };
  std::uint32_t twice[2];
  // Both passes fail at the same call in the source, so their places must match.
  for (auto& place : twice) place = place_of_failure([] { character_of(300); });
  // The check below finds this line as __LINE__ - 3. Adding or removing a line between the two,
  // even a comment, breaks it.
  const std::uint32_t elsewhere = place_of_failure([] { character_of(300); });
  EXPECT_EQ(twice[0], twice[1]);
  EXPECT_NE(twice[0], elsewhere);
  EXPECT_EQ(elsewhere & 0xFFFFu, static_cast<std::uint32_t>(__LINE__ - 3));
  // The upper 16 bits stand for the file and the lower 16 for the line.
  EXPECT_EQ(twice[0] >> 16, elsewhere >> 16);  // the same file
  EXPECT_EQ(place_text(0x1A2B003Cu), "1A2B:003C");
}

}  // namespace
}  // namespace copydrill
