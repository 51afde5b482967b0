// The identification text a Pelta module sends after its link check; program and emulator share it.
#pragma once

#include <string_view>

namespace mirel {

// 31 printable ASCII characters.
inline constexpr std::string_view kIdentificationText = "Orbex Pelta SIM module, fw 1.31";
static_assert(kIdentificationText.size() == 31);

inline constexpr int kModuleInfoSize = 50;

}  // namespace mirel
