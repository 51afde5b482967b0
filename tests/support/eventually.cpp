#include "support/eventually.h"

#include <chrono>
#include <thread>

namespace mirel::test {

bool Eventually(const std::function<bool()>& done, int seconds) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  while (!done()) {
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

std::vector<uint8_t> ReadBytes(SerialBackend& port, std::size_t count) {
  std::vector<uint8_t> bytes;
  Eventually([&] {
    int queued = 0;
    if (!port.QueuedInput(queued)) return true;
    for (; queued > 0; --queued) {
      uint8_t byte;
      if (!port.ReadByte(byte)) return true;
      bytes.push_back(byte);
    }
    return bytes.size() >= count;
  });
  return bytes;
}

}  // namespace mirel::test
