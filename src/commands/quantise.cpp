#include "commands/quantise.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>

#include "commands/c_locale.h"

namespace mirel {
namespace {

const char* RoundingFormat(int16_t digits) {
  switch (digits) {
    case 1:
      return "%10.0e";
    case 2:
      return "%10.1e";
    case 3:
      return "%11.2e";
    case 5:
      return "%13.4e";
    case 6:
      return "%14.5e";
    case 7:
      return "%15.6e";
    default:
      return "%12.3e";
  }
}

constexpr long double kPhaseStepPerHz = 4294967296.0L / 10000.0L;

}  // namespace

float RoundToDigits(float value, int16_t digits) {
  char text[32];
  float result;
  {
    ScopedCLocale cLocale;
    std::snprintf(text, sizeof text, RoundingFormat(digits), static_cast<double>(value));
    result = std::strtof(text, nullptr);
  }
  if (result > -1e-7 && result < 1e-7) return 0.0f;
  return result;
}

float InterpolateTable(float x, int16_t count, const float* xs, const float* ys) {
  if (count <= 0) return 0.0f;
  if (!(x > xs[0])) return ys[0];
  if (x > xs[count - 1]) return ys[count - 1];
  for (int i = 1; i < count; ++i) {
    if (xs[i - 1] < x && x <= xs[i]) {
      const double rise =
          (static_cast<double>(x) - xs[i - 1]) * (static_cast<double>(ys[i]) - ys[i - 1]);
      return static_cast<float>(ys[i - 1] + rise / (static_cast<double>(xs[i]) - xs[i - 1]));
    }
  }
  return ys[0];
}

int64_t Truncate(long double value) {
  constexpr long double kLimit = 9223372036854775807.0L;
  if (std::isnan(value)) return 0;
  if (value >= kLimit) return std::numeric_limits<int64_t>::max();
  if (value <= -kLimit) return std::numeric_limits<int64_t>::min();
  return static_cast<int64_t>(value);
}

uint16_t LevelCode(float x, float ref, float scale, bool saturate) {
  float code =
      static_cast<float>(scale * std::pow(10.0, (static_cast<double>(x) - ref) / 20.0) + 0.5);
  if (saturate && code > 32767.0f) code = 32767.0f;
  return static_cast<uint16_t>(Truncate(code));
}

uint32_t TickCount(float t) {
  return static_cast<uint32_t>(Truncate(static_cast<long double>(t) * kTicksPerSecond + 0.5L));
}

uint32_t PhaseStep(float f) {
  return static_cast<uint32_t>(Truncate(static_cast<long double>(f) * kPhaseStepPerHz + 0.5L));
}

}  // namespace mirel
