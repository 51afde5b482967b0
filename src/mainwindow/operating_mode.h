// The five operating modes of the simulator and their names in the configuration file.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace mirel {

enum class OperatingMode : uint8_t { PSTN = 0, VF2 = 1, VF24 = 2, VF4 = 3, LL4 = 4 };

inline constexpr int kOperatingModeCount = 5;

// "PSTN", "VF2", "VF24", "VF4", "LL4".
std::string OperatingModeName(OperatingMode mode);
// Exact comparison with the first four names; any other text (also "LL4") gives LL4.
OperatingMode OperatingModeFromName(std::string_view name);

}  // namespace mirel
