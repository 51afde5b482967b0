// Physical points of the subscriber-line and ringing conversion tables, shared by the commands,
// the configuration reader and the dialogs so that each list is held once.
#pragma once

#include <array>

namespace mirel {

// The lengths the line simulator can switch in, ascending; 0 km switches it out.
inline constexpr std::array<float, 11> kLineLengths_km = {0, 0.5f, 1, 2, 4, 6, 8, 10, 12, 14, 16};

// The harmonic contents of the ringing signal the module can produce, ascending.
inline constexpr std::array<float, 4> kRingHarmonics_percent = {2, 3, 4, 6};

}  // namespace mirel
