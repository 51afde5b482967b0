// The text of a working mirel.ini for tests that bring the program up: window geometry, ports 1
// and 2, the line speed, the operating mode, and every channel section with values in range
// (no characteristic files), so that any mode finds what it needs.
#pragma once

#include <cstdint>
#include <string>

namespace mirel::test {

std::string WorkingConfiguration(const std::string& mode = "PSTN", int32_t speed = 19200);

}  // namespace mirel::test
