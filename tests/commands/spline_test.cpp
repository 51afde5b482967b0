/*
 * Checks the cubic spline in its two forms, a CubicSpline object kept for several readings and
 * EvaluateSpline for a single one. The cases cover the given points, the slopes at the ends,
 * readings outside the table, points out of order and tables with one point or none.
 */
#include "commands/spline.h"

#include <gtest/gtest.h>

namespace mirel {
namespace {

TEST(SplineTest, PassesThroughEveryPoint) {
  const float xs[] = {300, 1000, 2000, 3400};
  const float ys[] = {3.5f, 0, 1.25f, 4.2f};
  const CubicSpline spline(xs, ys, 4);
  for (int i = 0; i < 4; ++i) EXPECT_FLOAT_EQ(spline(xs[i]), ys[i]) << i;
}

// Points (0,0), (1,1), (2,0) with end slopes 1 and -1 give the second derivatives 2, -4, 2.
TEST(SplineTest, ClampedEndsFollowTheEndSegments) {
  const float xs[] = {0, 1, 2};
  const float ys[] = {0, 1, 0};
  const struct {
    float x;
    float y;
  } cases[] = {{0.5f, 0.625f}, {1.5f, 0.625f}, {-1.0f, 1.0f}, {3.0f, 1.0f}};
  // Outside the table the end cubic is simply continued: at x = -1 it gives -1 + 6 * 2 / 6 = 1.
  for (const auto& c : cases) EXPECT_FLOAT_EQ(EvaluateSpline(xs, ys, 3, c.x), c.y) << c.x;
}

TEST(SplineTest, StraightLineStaysStraightAlsoOutside) {
  const float xs[] = {0, 100, 400, 1000};
  const float ys[] = {1, 3, 9, 21};  // y = 1 + x / 50
  const CubicSpline spline(xs, ys, 4);
  for (float x : {-500.0f, 50.0f, 250.0f, 999.0f, 4000.0f}) {
    EXPECT_NEAR(spline(x), 1 + x / 50, 1e-4) << x;
  }
}

// A start slope above 0.99e30 selects a natural start: with (0,0), (1,1e31), (2,0) the second
// derivatives become 0, -24e31/7 and 12e31/7.
TEST(SplineTest, HugeStartSlopeGivesANaturalEnd) {
  const float xs[] = {0, 1, 2};
  const float ys[] = {0, 1e31f, 0};
  // Dividing by 1e31 first makes the tolerance a relative one.
  EXPECT_NEAR(EvaluateSpline(xs, ys, 3, 0.5f) / 1e31, 0.5 + 0.375 * 24.0 / 7 / 6, 1e-5);
}

TEST(SplineTest, PointsThatDoNotAscendAreLeftOut) {
  // The second 1 and the 0.5 do not exceed the 1 kept before them, so both points with the value 7
  // drop out and the clean table remains.
  const float xs[] = {0, 1, 1, 0.5f, 2};
  const float ys[] = {0, 1, 7, 7, 0};
  const float clean[] = {0, 1, 2};
  const float cleanYs[] = {0, 1, 0};
  for (float x : {0.25f, 0.5f, 1.5f}) {
    EXPECT_FLOAT_EQ(EvaluateSpline(xs, ys, 5, x), EvaluateSpline(clean, cleanYs, 3, x)) << x;
  }
}

TEST(SplineTest, TablesTooSmallToInterpolateGiveTheirOnlyValue) {
  const float xs[] = {300};
  const float ys[] = {4};
  EXPECT_EQ(EvaluateSpline(xs, ys, 1, 1000), 4.0f);
  // The count decides, not the array: with no points the result is 0 although xs has an entry.
  EXPECT_EQ(EvaluateSpline(xs, ys, 0, 1000), 0.0f);
}

}  // namespace
}  // namespace mirel
