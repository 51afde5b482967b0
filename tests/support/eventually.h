// Waiting in tests for something another thread or process does: a generous real-time bound,
// checked every millisecond, so a loaded machine only makes the test slower, never flaky.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

#include "platform/serial_backend.h"

namespace mirel::test {

// True as soon as done() is; false if it still is not after the bound.
bool Eventually(const std::function<bool()>& done, int seconds = 10);

// Reads from the port as bytes arrive until count bytes came, the port fails, or the bound ran out.
std::vector<uint8_t> ReadBytes(SerialBackend& port, std::size_t count);

}  // namespace mirel::test
