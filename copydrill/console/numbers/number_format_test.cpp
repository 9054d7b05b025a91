/*
 * Pins down both number layouts with tables of values and their exact text. Each table feeds one
 * parameterised test, and its rows sit at the edges where the layout or the rounding changes.
 * Expected texts follow the float nearest to the literal, which can differ from the decimal
 * written in the source.
 */
#include "copydrill/console/numbers/number_format.h"

#include <gtest/gtest.h>

#include <limits>

namespace copydrill {
namespace {

struct Case {
  Real value;
  const char* text;
};

// The two suites share the row type but need separate fixture classes, so that each gets its own
// table.
class StandardForm : public testing::TestWithParam<Case> {};

TEST_P(StandardForm, WritesTheNumber) {
  EXPECT_EQ(standard_number_text(GetParam().value), GetParam().text)
      << "value " << GetParam().value;
}

// 99999995 is not a float; the nearest one is 99999992, whose eighth digit 2 rounds down, giving
// 9.999999 and not 1E+08. 0.00001234 would need 8 places after the point, so it takes the exponent
// form.
INSTANTIATE_TEST_SUITE_P(
    Cases, StandardForm,
    testing::Values(
        Case{12.0f, " 12"}, Case{-3.0f, "-3"}, Case{0.5f, " .5"}, Case{0.0f, " 0"},
        Case{-0.0f, " 0"}, Case{-0.25f, "-.25"}, Case{100.0f, " 100"}, Case{-1234.5f, "-1234.5"},
        Case{0.1f, " .1"}, Case{1.0f / 3.0f, " .3333333"}, Case{2.0f / 3.0f, " .6666667"},
        // The random values of the title and the drill.
        Case{0x2AF2B4 / 16777216.0f, " .1677659"}, Case{0x1AC7D0 / 16777216.0f, " .1046114"},
        // Seven digits before the point are plain, eight are not.
        Case{1234567.0f, " 1234567"}, Case{9999999.0f, " 9999999"},
        Case{12345678.0f, " 1.234568E+07"}, Case{1.0e7f, " 1E+07"},
        Case{99999995.0f, " 9.999999E+07"}, Case{1.5e10f, " 1.5E+10"},
        // Half up on the exact value: 123456.25 is a tie and goes up.
        Case{123456.25f, " 123456.3"}, Case{123456.75f, " 123456.8"},
        Case{0.99999994f, " .9999999"},
        // The last digit at most 7 places after the point.
        Case{1.0e-7f, " .0000001"}, Case{1.2e-7f, " 1.2E-07"}, Case{0.00001234f, " 1.234E-05"},
        Case{-1.2e-7f, "-1.2E-07"}, Case{std::numeric_limits<Real>::max(), " 3.402823E+38"},
        Case{-std::numeric_limits<Real>::max(), "-3.402823E+38"},
        Case{std::numeric_limits<Real>::denorm_min(), " 1.401298E-45"},
        Case{std::numeric_limits<Real>::min(), " 1.175494E-38"}));

class FixedForm : public testing::TestWithParam<Case> {};

TEST_P(FixedForm, WritesTheField) {
  EXPECT_EQ(fixed_number_text(GetParam().value), GetParam().text) << "value " << GetParam().value;
}

// 0.125 is an exact tie and goes up to 0.13, while the float for 0.005 lies just below the tie and
// gives 0.00. A minus uses a position: -1234567 fills all 8 and stays plain, but -12345678 needs 9
// and changes to the exponent form.
INSTANTIATE_TEST_SUITE_P(
    Cases, FixedForm,
    testing::Values(Case{0.0f, "   0.00"}, Case{0.05f, "   0.05"}, Case{1.5f, "   1.50"},
                    Case{12.346f, "  12.35"}, Case{-3.14159f, "  -3.14"}, Case{-0.5f, "  -0.50"},
                    Case{1234.5f, "1234.50"}, Case{12345.678f, "%12345.68"},
                    Case{9999.994f, "9999.99"}, Case{9999.996f, "%10000.00"},
                    Case{9999.995f, "%10000.00"}, Case{-999.5f, "-999.50"},
                    Case{-999.996f, "%-1000.00"}, Case{0.125f, "   0.13"}, Case{0.005f, "   0.00"},
                    Case{-0.001f, "   0.00"}, Case{12345678.0f, "%12345678.00"},
                    Case{-1234567.0f, "%-1234567.00"}, Case{-12345678.0f, "%-1.234568E+07"},
                    Case{1.0e8f, "%1E+08"}, Case{std::numeric_limits<Real>::max(), "%3.402823E+38"},
                    Case{1.0e-30f, "   0.00"}));

}  // namespace
}  // namespace copydrill
