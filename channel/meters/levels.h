// Levels in dBm0 after the channel's level reference.
#pragma once

#include <cmath>

#include "channel/level_reference.h"

namespace mirel::meters {

inline double Level_dBm0(double meanSquare) {
  return 10.0 * std::log10(meanSquare / channel::kZeroDbm0MeanSquare);
}

inline double MeanSquare(double level_dBm0) {
  return channel::kZeroDbm0MeanSquare * std::pow(10.0, level_dBm0 / 10.0);
}

// The peak of a sine of the level.
inline double SinePeak(double level_dBm0) {
  return channel::kZeroDbm0Peak * std::pow(10.0, level_dBm0 / 20.0);
}

}  // namespace mirel::meters
