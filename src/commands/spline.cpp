#include "commands/spline.h"

#include <cstddef>

namespace mirel {
namespace {

// End slopes above this select a natural end.
constexpr double kNaturalEndSlope = 0.99e30;

}  // namespace

CubicSpline::CubicSpline(const float* xs, const float* ys, int count) {
  for (int i = 0; i < count; ++i) {
    if (!x_.empty() && !(xs[i] > x_.back())) continue;
    x_.push_back(xs[i]);
    y_.push_back(ys[i]);
  }
  const std::size_t n = x_.size();
  secondDerivative_.assign(n, 0.0);
  if (n < 2) return;

  const double startSlope = (y_[1] - y_[0]) / (x_[1] - x_[0]);
  const double endSlope = (y_[n - 1] - y_[n - 2]) / (x_[n - 1] - x_[n - 2]);

  // Continuity of the first derivative at every inner point and the given slopes at the ends
  // form a tridiagonal system sub[i] M[i-1] + diag[i] M[i] + super[i] M[i+1] = rhs[i] for the
  // second derivatives M. It is solved by forward elimination and back substitution.
  std::vector<double> super(n, 0.0);
  std::vector<double> rhs(n, 0.0);  // after elimination: the reduced right-hand sides
  auto eliminate = [&](std::size_t i, double sub, double diag, double up, double right) {
    const double previousSuper = i == 0 ? 0.0 : super[i - 1];
    const double previousRhs = i == 0 ? 0.0 : rhs[i - 1];
    const double pivot = diag - sub * previousSuper;
    super[i] = up / pivot;
    rhs[i] = (right - sub * previousRhs) / pivot;
  };

  const double firstWidth = x_[1] - x_[0];
  if (startSlope > kNaturalEndSlope) {
    eliminate(0, 0.0, 1.0, 0.0, 0.0);
  } else {
    eliminate(0, 0.0, 2.0 * firstWidth, firstWidth,
              6.0 * ((y_[1] - y_[0]) / firstWidth - startSlope));
  }
  for (std::size_t i = 1; i + 1 < n; ++i) {
    const double left = x_[i] - x_[i - 1];
    const double right = x_[i + 1] - x_[i];
    eliminate(i, left, 2.0 * (left + right), right,
              6.0 * ((y_[i + 1] - y_[i]) / right - (y_[i] - y_[i - 1]) / left));
  }
  const double lastWidth = x_[n - 1] - x_[n - 2];
  if (endSlope > kNaturalEndSlope) {
    eliminate(n - 1, 0.0, 1.0, 0.0, 0.0);
  } else {
    eliminate(n - 1, lastWidth, 2.0 * lastWidth, 0.0,
              6.0 * (endSlope - (y_[n - 1] - y_[n - 2]) / lastWidth));
  }

  secondDerivative_[n - 1] = rhs[n - 1];
  for (std::size_t i = n - 1; i-- > 0;) {
    secondDerivative_[i] = rhs[i] - super[i] * secondDerivative_[i + 1];
  }
}

float CubicSpline::operator()(float x) const {
  const std::size_t n = x_.size();
  if (n == 0) return 0.0f;
  if (n == 1) return static_cast<float>(y_[0]);
  std::size_t low = 0;
  std::size_t high = n - 1;
  while (high - low > 1) {
    const std::size_t middle = (high + low) / 2;
    if (x_[middle] > x) {
      high = middle;
    } else {
      low = middle;
    }
  }
  const double width = x_[high] - x_[low];
  const double a = (x_[high] - x) / width;
  const double b = (x - x_[low]) / width;
  const double curvature =
      (a * a * a - a) * secondDerivative_[low] + (b * b * b - b) * secondDerivative_[high];
  return static_cast<float>(a * y_[low] + b * y_[high] + curvature * width * width / 6.0);
}

float EvaluateSpline(const float* xs, const float* ys, int count, float x) {
  return CubicSpline(xs, ys, count)(x);
}

}  // namespace mirel
