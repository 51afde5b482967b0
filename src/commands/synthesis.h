// Synthesis of the re-reception impulse response from the two characteristic tables.
//
// The response amp * e^(j * phase) on a 10 Hz grid from 0 to 3990 Hz (amplitude from the
// attenuation table less 6 dB, phase the integral of the group delay) is transformed back into
// 510 taps 0.1 ms apart, starting 2 ms before t = 0. Accumulation and the trigonometry follow the
// module's single-precision arithmetic.
#pragma once

#include <array>
#include <cstdint>

#include "commands/characteristic_file.h"

namespace mirel {

inline constexpr int kTapCapacity = 510;
// Tap n belongs to the time kFirstTapTime_s + n / kTapRate_Hz: the 2 ms before t = 0 (tap 20)
// leave room for the response's run-up.
inline constexpr float kFirstTapTime_s = -0.002f;
inline constexpr float kTapRate_Hz = 10000.0f;

struct TapTable {
  std::array<float, kTapCapacity> taps{};
  int16_t count = 0;
};

// Both tables need at least two points.
TapTable SynthesiseTaps(const CharacteristicTable& attenuation_dB,
                        const CharacteristicTable& groupDelay_ms);

}  // namespace mirel
