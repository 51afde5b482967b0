// The numeric rules shared by every module command: the decimal quantiser, the piecewise-linear
// table lookup and the conversions of levels, times and frequencies into module code words.
//
// The module counts time in ticks of 0.1 ms. Every conversion adds 0.5 and truncates toward zero;
// the caller keeps the low 16 or 32 bits for the word(s) it fills.
#pragma once

#include <cstdint>

namespace mirel {

inline constexpr double kTicksPerSecond = 10000.0;

// The longest time any command accepts, in seconds (single precision 214748.359375).
inline constexpr float kMaxTime_s = 214748.36f;

// Quantises value to a number of significant decimal digits by printing it in exponent notation
// and reading the text back into a float; results within +-1e-7 become 0. digits 1, 2, 3, 5, 6, 7
// give 0 to 6 decimals of the mantissa; every other value gives 3.
float RoundToDigits(float value, int16_t digits);

// Reads a piecewise-linear characteristic of count ascending points. x at or below the first point
// (NaN included) gives ys[0], above the last ys[count-1]; a table that is not ascending, or has no
// points, gives ys[0] (0 for no points).
float InterpolateTable(float x, int16_t count, const float* xs, const float* ys);

// Truncation toward zero of an extended-precision value, defined for every input: NaN gives 0 and
// values beyond the 64-bit range saturate.
int64_t Truncate(long double value);

// scale * 10^((x - ref)/20) + 0.5, formed as a single-precision float, optionally limited to 32767,
// then truncated; the low 16 bits.
uint16_t LevelCode(float x, float ref, float scale, bool saturate);

// t * 10000 + 0.5 ticks (t in seconds), in extended precision, truncated; the low 32 bits.
uint32_t TickCount(float t);

// The per-tick increment of a 32-bit phase accumulator for f Hz: f * 1e-4 * 2^32 + 0.5, in
// extended precision, truncated; the low 32 bits.
uint32_t PhaseStep(float f);

// The low and the high word of a 32-bit value, in the order the module expects them.
inline constexpr uint16_t LowWord(uint32_t value) { return static_cast<uint16_t>(value); }
inline constexpr uint16_t HighWord(uint32_t value) { return static_cast<uint16_t>(value >> 16); }

}  // namespace mirel
