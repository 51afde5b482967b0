// Clamps and quantisation rules shared by the command operations.
#pragma once

#include "commands/quantise.h"

namespace mirel {

// A value above high becomes high, below low becomes low (a NaN passes unchanged).
inline float Clamp(float value, float low, float high) {
  if (value > high) value = high;
  if (value < low) value = low;
  return value;
}

// A time limited to 0 ... 214748.36 s, to 5 digits.
inline float QuantiseTime(float time_s) {
  return RoundToDigits(Clamp(time_s, 0.0f, kMaxTime_s), 5);
}

// A burst period: as a time, but never shorter than its (already quantised) burst.
inline float QuantisePeriod(float period_s, float burst_s) {
  float period = Clamp(period_s, 0.0f, kMaxTime_s);
  if (period < burst_s) period = burst_s;
  return RoundToDigits(period, 5);
}

// trunc(value * scale + 0.5) in extended precision, the low 16 bits.
inline uint16_t ScaledWord(float value, long double scale) {
  return static_cast<uint16_t>(Truncate(value * scale + 0.5L));
}

}  // namespace mirel
