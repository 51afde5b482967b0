/*
 * Checks the arithmetic that turns settings into codes, with no records or sender involved. It
 * covers rounding to significant digits, reading a piecewise linear table, forming level codes,
 * tick counts and phase steps, and mapping dial characters to digit codes. Most cases sit on
 * edges: carries, overflow, NaN, infinity and values outside a table. Results are mostly compared
 * exactly, because a code that is off by one is a different command to the module.
 */
#include "commands/quantise.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "commands/digit_code.h"
#include "support/comma_locale.h"

namespace mirel {
namespace {

struct RoundingCase {
  float value;
  int16_t digits;
  float expected;
};

class RoundToDigitsTest : public testing::TestWithParam<RoundingCase> {};

TEST_P(RoundToDigitsTest, KeepsSignificantDigits) {
  const RoundingCase& c = GetParam();
  // The comparison is exact, so the result must be the very float nearest to the rounded decimal
  // number.
  EXPECT_EQ(RoundToDigits(c.value, c.digits), c.expected)
      << c.value << " to " << c.digits << " digits";
}

// Digit counts of 0 and 9 give the same 1235 as a count of 4. Rounding may carry into the next
// decade, as 99999 to three digits gives 100000. Tiny values such as 3e-8 become 0, while 2e-7 is
// kept.
INSTANTIATE_TEST_SUITE_P(
    Cases, RoundToDigitsTest,
    testing::Values(RoundingCase{1234.567f, 3, 1230.0f}, RoundingCase{0.0123456f, 5, 0.012346f},
                    RoundingCase{3e-8f, 5, 0.0f}, RoundingCase{0.5f, 1, 0.5f},
                    RoundingCase{-0.00000005f, 3, 0.0f}, RoundingCase{99999.0f, 3, 100000.0f},
                    RoundingCase{-1234.567f, 3, -1230.0f}, RoundingCase{1234.5678f, 1, 1000.0f},
                    RoundingCase{1234.5678f, 2, 1200.0f}, RoundingCase{1234.5678f, 4, 1235.0f},
                    RoundingCase{1234.5678f, 9, 1235.0f}, RoundingCase{1234.5678f, 0, 1235.0f},
                    RoundingCase{1234.5678f, 6, 1234.57f}, RoundingCase{1234.5678f, 7, 1234.568f},
                    RoundingCase{214748.36f, 5, 214750.0f}, RoundingCase{2e-7f, 3, 2e-7f},
                    RoundingCase{1e-9f, 7, 0.0f}, RoundingCase{0.0f, 3, 0.0f}));

TEST(RoundToDigitsTest, PassesNonFiniteValues) {
  EXPECT_TRUE(std::isnan(RoundToDigits(std::numeric_limits<float>::quiet_NaN(), 3)));
  EXPECT_EQ(RoundToDigits(std::numeric_limits<float>::infinity(), 5),
            std::numeric_limits<float>::infinity());
  // The largest float is about 3.4028235e38, so seven digits round it down and the result stays
  // finite.
  EXPECT_EQ(RoundToDigits(std::numeric_limits<float>::max(), 7), 3.402823e38f);
}

// A locale with a decimal comma must not change how values are quantised.
TEST(RoundToDigitsTest, IgnoresTheProcessLocale) {
  // The C library's number formatting and parsing take the decimal point from the locale. Rounding
  // by way of text would then stop reading "0.012346" at the point and give 0.
  test::CommaLocale locale;
  if (!locale.Installed()) GTEST_SKIP() << "no locale with a decimal comma installed";
  EXPECT_EQ(RoundToDigits(0.0123456f, 5), 0.012346f) << locale.Name();
  EXPECT_EQ(RoundToDigits(1234.5678f, 7), 1234.568f) << locale.Name();
}

struct LookupCase {
  float x;
  float expected;
};

class InterpolateTableTest : public testing::TestWithParam<LookupCase> {
 protected:
  // The line rises from 10 to 20 and then falls to 0 over twice the width, so x = 2 lies halfway
  // down and gives 10.
  static constexpr float kXs[] = {0.0f, 1.0f, 3.0f};
  static constexpr float kYs[] = {10.0f, 20.0f, 0.0f};
};

TEST_P(InterpolateTableTest, ReadsThePiecewiseLine) {
  EXPECT_FLOAT_EQ(InterpolateTable(GetParam().x, 3, kXs, kYs), GetParam().expected);
}

// Outside the table the nearest end value holds, and a NaN x gives the first value.
INSTANTIATE_TEST_SUITE_P(
    EndsAndInside, InterpolateTableTest,
    testing::Values(LookupCase{-1.0f, 10.0f}, LookupCase{0.0f, 10.0f}, LookupCase{0.5f, 15.0f},
                    LookupCase{1.0f, 20.0f}, LookupCase{2.0f, 10.0f}, LookupCase{3.0f, 0.0f},
                    LookupCase{4.0f, 0.0f},
                    LookupCase{std::numeric_limits<float>::quiet_NaN(), 10.0f}));

TEST(InterpolateTableTest, FallsBackToTheFirstValueWhereNoSegmentBracketsX) {
  const float xs[] = {0.0f, std::numeric_limits<float>::quiet_NaN(), 2.0f};
  const float ys[] = {5.0f, 6.0f, 7.0f};
  // No comparison with the NaN in the middle is true, so neither segment is found to contain 1.
  EXPECT_EQ(InterpolateTable(1.0f, 3, xs, ys), 5.0f);
  EXPECT_EQ(InterpolateTable(1.0f, 0, xs, ys), 0.0f);
}

TEST(ConversionTest, LevelCodesAreFormedInSinglePrecision) {
  EXPECT_EQ(LevelCode(0.0f, 0.0f, 32767.0f, true), 32767);  // 32767.5 saturates
  EXPECT_EQ(LevelCode(6.0f, 0.0f, 32767.0f, true), 32767);
  // The last argument turns on the limit at 32767. Without it 6 dB gives 32767 * 10^(6 / 20) =
  // 65379.
  EXPECT_EQ(LevelCode(6.0f, 0.0f, 32767.0f, false), 65379);
  EXPECT_EQ(LevelCode(-60.0f, 0.0f, 32767.0f, true), 33);
  // The second level is subtracted from the first, so this is 0 dB and not 6.
  EXPECT_EQ(LevelCode(6.0f, 6.0f, 32767.0f, true), 32767);
  EXPECT_EQ(LevelCode(6.0f, 0.0f, 16384.0f, true), 32690);
  EXPECT_EQ(LevelCode(12.0f, 0.0f, 8192.0f, false), 32613);
  EXPECT_EQ(LevelCode(20.0f, 0.0f, 16384.0f, false), 163840 % 65536);  // low 16 bits
}

TEST(ConversionTest, TickCountsAndPhaseStepsKeepTheLow32Bits) {
  // A tick is 0.1 ms, so seconds are multiplied by 10000.
  EXPECT_EQ(TickCount(99999.0f), 999990000u);
  EXPECT_EQ(TickCount(214750.0f), 2147500000u);
  EXPECT_EQ(TickCount(0.0001f), 1u);
  EXPECT_EQ(TickCount(500000.0f), 705032704u);  // 5e9 modulo 2^32
  EXPECT_EQ(TickCount(std::numeric_limits<float>::quiet_NaN()), 0u);
  // The step is the part of a turn made in one tick, scaled to 2^32: 1000 / 10000 * 4294967296,
  // rounded.
  EXPECT_EQ(PhaseStep(1000.0f), 429496730u);
  EXPECT_EQ(PhaseStep(0.0f), 0u);
  EXPECT_EQ(PhaseStep(10000.0f), 0u);  // a whole turn per tick
}

TEST(DigitCodeTest, MapsEveryDialCharacterBothWays) {
  const struct {
    char character;
    int16_t code;
  } cases[] = {{'D', 0},  {'1', 1},  {'5', 5},  {'9', 9},  {'0', 10},
               {'*', 11}, {'#', 12}, {'A', 13}, {'B', 14}, {'C', 15}};
  for (const auto& c : cases) {
    EXPECT_EQ(DigitCode(c.character), c.code) << c.character;
    EXPECT_EQ(DigitCharacter(c.code), c.character) << c.code;
  }
  // Code 0 belongs to 'D' and the digit '0' has code 10, so a plain subtraction of '0' would not
  // do for either.
  for (int code = 0; code < 16; ++code) EXPECT_EQ(DigitCode(DigitCharacter(code)), code);
}

TEST(DigitCodeTest, RefusesOtherCharactersAndCodes) {
  // The null character is refused too, so the '\0' returned for a bad code does not turn back into
  // a digit. It is printed as a number, since it would not show as a character.
  for (char c : {'a', 'd', 'E', ' ', '+', '\0'}) EXPECT_EQ(DigitCode(c), kNoDigitCode) << int{c};
  EXPECT_EQ(DigitCharacter(16), '\0');
  EXPECT_EQ(DigitCharacter(-1), '\0');
}

}  // namespace
}  // namespace mirel
