// Cubic spline interpolation of a characteristic table.
#pragma once

#include <vector>

namespace mirel {

// The cubic spline through the points of a table whose first derivatives at the two ends equal
// the slopes of the first and the last segment; an end slope above 0.99e30 gives a natural end
// (second derivative 0) instead. Points whose abscissa does not exceed the one kept before them
// are left out. Outside the table the first or last cubic piece is extended.
class CubicSpline {
 public:
  CubicSpline(const float* xs, const float* ys, int count);

  float operator()(float x) const;

 private:
  std::vector<double> x_;
  std::vector<double> y_;
  std::vector<double> secondDerivative_;
};

// One-off evaluation of the spline of a table at x.
float EvaluateSpline(const float* xs, const float* ys, int count, float x);

}  // namespace mirel
