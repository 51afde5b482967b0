/*
 * Checks the conversions between text and numbers: ParseDecimal and ParseInteger read the number
 * at the start of a text, and FormatC builds a string from a printf format. The two parsers run
 * over tables of texts with their expected values, one test per row, and compare exactly, without
 * a tolerance. Further tests read formatted values back and repeat some conversions under a locale
 * whose decimal separator is a comma.
 */
#include "platform/number_text.h"

#include <gtest/gtest.h>
#include <locale.h>

#include <cfloat>
#include <cmath>
#include <cstdio>
#include <limits>
#include <ostream>
#include <string>

#include "support/comma_locale.h"

namespace mirel {
namespace {

constexpr float kInfinity = std::numeric_limits<float>::infinity();

struct DecimalCase {
  const char* text;
  float value;
  // GoogleTest finds this friend by argument-dependent lookup and prints the row as its quoted
  // text, so control characters such as a leading tab appear escaped.
  friend void PrintTo(const DecimalCase& row, std::ostream* out) {
    *out << testing::PrintToString(std::string(row.text));
  }
};

class ParseDecimalTest : public testing::TestWithParam<DecimalCase> {};

TEST_P(ParseDecimalTest, ReadsTheNumberTheTextBeginsWith) {
  EXPECT_EQ(ParseDecimal(GetParam().text), GetParam().value) << '"' << GetParam().text << '"';
}

// The last rows mark the ends of the float range: 3.4028235e38 still gives FLT_MAX, 1e39 becomes
// infinity, and 1e-50 is too small for a float and becomes zero. A text such as "- 1" gives zero
// because the sign must touch the digits.
INSTANTIATE_TEST_SUITE_P(
    Cases, ParseDecimalTest,
    testing::Values(DecimalCase{" -1.5e2xyz", -150.0f}, DecimalCase{"abc", 0.0f},
                    DecimalCase{"+.5", 0.5f}, DecimalCase{"12abc", 12.0f},
                    DecimalCase{"-7.5", -7.5f}, DecimalCase{"0.1", 0.1f}, DecimalCase{"5.", 5.0f},
                    DecimalCase{"2E-1", 0.2f}, DecimalCase{"\t\r\n 16", 16.0f},
                    DecimalCase{"", 0.0f}, DecimalCase{"   ", 0.0f}, DecimalCase{".", 0.0f},
                    DecimalCase{"-", 0.0f}, DecimalCase{"- 1", 0.0f}, DecimalCase{"+-1", 0.0f},
                    DecimalCase{".e5", 0.0f}, DecimalCase{"e5", 0.0f},
                    // An exponent without digits is not part of the number.
                    DecimalCase{"1e", 1.0f}, DecimalCase{"1e+", 1.0f}, DecimalCase{"3e-x", 3.0f},
                    // A comma is no decimal separator in these files.
                    DecimalCase{"1,5", 1.0f},
                    // Words that the C library would take for numbers are text here.
                    DecimalCase{"nan", 0.0f}, DecimalCase{"-inf", 0.0f},
                    DecimalCase{"INFINITY", 0.0f}, DecimalCase{"0x10", 0.0f},
                    DecimalCase{"3.4028235e38", FLT_MAX}, DecimalCase{"1e39", kInfinity},
                    DecimalCase{"-1e400", -kInfinity}, DecimalCase{"1e-50", 0.0f},
                    DecimalCase{"0000000000000000000000000000012.5", 12.5f}));

// -0.0 compares equal to 0.0, so EXPECT_EQ would accept a lost minus; the sign bit tells them
// apart.
TEST(ParseDecimalTest, NegativeZeroKeepsItsSign) {
  EXPECT_TRUE(std::signbit(ParseDecimal("-0.0")));
}

// A value kept with one decimal, written with "%.1f" and read back, is the same single value.
TEST(ParseDecimalTest, OneDecimalValuesSurviveTheirFormat) {
  for (int tenths = -100000; tenths <= 100000; ++tenths) {
    // Dividing in double and then rounding to float gives -7.5 for tenths = -75. Up to 10000
    // neighbouring floats lie less than 0.001 apart, so the rounding error stays far below 0.05
    // and "%.1f" prints the same tenth again.
    const float value = static_cast<float>(tenths / 10.0);
    ASSERT_EQ(ParseDecimal(FormatC("%.1f", value)), value) << tenths;
  }
}

struct IntegerCase {
  const char* text;
  int32_t value;
  friend void PrintTo(const IntegerCase& row, std::ostream* out) {
    *out << testing::PrintToString(std::string(row.text));
  }
};

class ParseIntegerTest : public testing::TestWithParam<IntegerCase> {};

TEST_P(ParseIntegerTest, ReadsTheIntegerTheTextBeginsWith) {
  EXPECT_EQ(ParseInteger(GetParam().text), GetParam().value) << '"' << GetParam().text << '"';
}

// Values outside the int32_t range wrap modulo 2^32 instead of stopping at a limit: 4294967292 -
// 4294967296 = -4, and 99999999999 - 23 * 4294967296 = 1215752191.
INSTANTIATE_TEST_SUITE_P(
    Cases, ParseIntegerTest,
    testing::Values(IntegerCase{"4294967292", -4}, IntegerCase{" 4294967288", -8},
                    IntegerCase{"  -12x", -12}, IntegerCase{"+7", 7}, IntegerCase{"19200", 19200},
                    IntegerCase{" \t 42 7", 42}, IntegerCase{"1.9", 1}, IntegerCase{"abc", 0},
                    IntegerCase{"", 0}, IntegerCase{"-", 0}, IntegerCase{"- 5", 0},
                    IntegerCase{"0x1F", 0}, IntegerCase{"2147483647", 2147483647},
                    IntegerCase{"2147483648", INT32_MIN}, IntegerCase{"-2147483648", INT32_MIN},
                    IntegerCase{"4294967296", 0}, IntegerCase{"99999999999", 1215752191},
                    IntegerCase{"-4294967297", -1}));

TEST(FormatCTest, FormatsLikePrintf) {
  EXPECT_EQ(FormatC("%.1f", -7.5), "-7.5");
  EXPECT_EQ(FormatC("%.3f", 0.1f), "0.100");
  // The double nearest to 0.05 lies slightly above it, so one decimal rounds up to 0.1.
  EXPECT_EQ(FormatC("%.1f", 0.05), "0.1");
  EXPECT_EQ(FormatC(" %u", static_cast<uint32_t>(-4)), " 4294967292");
  EXPECT_EQ(FormatC("%1u", 0u), "0");
  EXPECT_EQ(FormatC("%u", 127u), "127");
  EXPECT_EQ(FormatC("%s", ""), "");
  // The result is 5002 characters long, so formatting into a short fixed buffer would cut it off.
  const std::string longText(5000, 'x');
  EXPECT_EQ(FormatC("<%s>", longText.c_str()), "<" + longText + ">");
}

TEST(ProcessLocaleTest, PointStaysTheSeparatorUnderACommaLocale) {
  test::CommaLocale locale;
  if (!locale.Installed()) GTEST_SKIP() << "no locale with a decimal comma is installed";
  EXPECT_EQ(FormatC("%.1f", -7.5), "-7.5");
  EXPECT_EQ(FormatC("%.3f", 1000.25), "1000.250");
  EXPECT_EQ(ParseDecimal("12.75"), 12.75f);
  // The comma ends the number even while the locale uses it as the separator, so the 75 stays
  // unread.
  EXPECT_EQ(ParseDecimal("12,75"), 12.0f);
}

}  // namespace
}  // namespace mirel
