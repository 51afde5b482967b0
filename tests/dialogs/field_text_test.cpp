// The texts of the edit boxes: values shown with their decimals, ties away from zero.
#include "dialogs/field_text.h"

#include <gtest/gtest.h>

#include "support/comma_locale.h"

namespace mirel::test {
namespace {

struct Shown {
  float value;
  int decimals;
  const char* text;
};

TEST(FormatDecimal, AsPrintfButTiesAwayFromZero) {
  const Shown cases[] = {
      {0.125f, 2, "0.13"}, {-0.125f, 2, "-0.13"}, {0.375f, 2, "0.38"},     {0.25f, 1, "0.3"},
      {2.5f, 0, "3"},      {0.0625f, 3, "0.063"}, {60, 1, "60.0"},         {1.015f, 4, "1.0150"},
      {0.1f, 1, "0.1"},    {0.135f, 2, "0.14"},   {99999, 3, "99999.000"}, {-80, 1, "-80.0"},
      {0.124f, 2, "0.12"},
  };
  CommaLocale comma;
  for (const Shown& c : cases) {
    EXPECT_EQ(FormatDecimal(c.value, c.decimals), c.text) << c.value << " " << c.decimals;
  }
}

// Only the characters of the set are replaced, each text once per character, in order.
TEST(WithEachOf, ReplacesEveryCharacterOfTheSetByEachInTurn) {
  EXPECT_EQ(WithEachOf("01", {"-10.0", "0X1"}),
            (std::vector<std::string>{"-00.0", "-11.1", "0X0", "1X1"}));
  EXPECT_EQ(WithEachOf("#", {"a"}), std::vector<std::string>{"a"});
  const std::vector<std::string> digits = WithEachOf(kDecimalDigits, {"-4000.0"});
  ASSERT_EQ(digits.size(), 10u);
  EXPECT_EQ(digits.front(), "-0000.0");
  EXPECT_EQ(digits.back(), "-9999.9");
}

}  // namespace
}  // namespace mirel::test
