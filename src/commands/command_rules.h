// Clamps and quantisation rules shared by the command operations.
#pragma once

#include "commands/parameters.h"
#include "commands/quantise.h"

namespace mirel {

// A value clamped to the parameter's command range and quantised to digits.
inline float Quantise(float value, const Parameter& parameter, int16_t digits) {
  return RoundToDigits(parameter.command.Clamp(value), digits);
}

// A time clamped to its command range, to 5 digits.
inline float QuantiseTime(float time_s, const Parameter& parameter) {
  return Quantise(time_s, parameter, 5);
}

// A burst period: as a time, but never shorter than its (already quantised) burst.
inline float QuantisePeriod(float period_s, const Parameter& parameter, float burst_s) {
  float period = parameter.command.Clamp(period_s);
  if (period < burst_s) period = burst_s;
  return RoundToDigits(period, 5);
}

// trunc(value * scale + 0.5) in extended precision, the low 16 bits.
inline uint16_t ScaledWord(float value, long double scale) {
  return static_cast<uint16_t>(Truncate(value * scale + 0.5L));
}

}  // namespace mirel
