/*
 * Converts a mode to its configuration-file text and back through one table, whose order must
 * follow the enumerator values because they serve as its index. Both directions fall back to LL4,
 * the last entry.
 */
#include "mainwindow/operating_mode.h"

#include <array>

namespace mirel {
namespace {

constexpr std::array<std::string_view, kOperatingModeCount> kModeNames = {"PSTN", "VF2", "VF24",
                                                                          "VF4", "LL4"};

}  // namespace

std::string OperatingModeName(OperatingMode mode) {
  const auto index = static_cast<size_t>(mode);
  return std::string(index < kModeNames.size() ? kModeNames[index] : kModeNames.back());
}

OperatingMode OperatingModeFromName(std::string_view name) {
  for (size_t i = 0; i + 1 < kModeNames.size(); ++i) {
    if (name == kModeNames[i]) return static_cast<OperatingMode>(i);
  }
  return OperatingMode::LL4;
}

}  // namespace mirel
