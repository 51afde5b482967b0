#include "platform/clock.h"

#include <chrono>
#include <ctime>
#include <thread>

namespace mirel {

uint32_t SteadyClock::Ticks() {
  const auto since = std::chrono::steady_clock::now().time_since_epoch();
  return static_cast<uint32_t>(
      std::chrono::duration_cast<std::chrono::milliseconds>(since).count());
}

void SteadyClock::Sleep(uint32_t ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

LocalTime SteadyClock::Now() {
  const std::time_t now = std::time(nullptr);
  std::tm parts{};
  localtime_r(&now, &parts);
  return LocalTime{parts.tm_year + 1900, parts.tm_mon + 1, parts.tm_mday,
                   parts.tm_hour,        parts.tm_min,     parts.tm_sec};
}

void Delay(Clock& clock, uint32_t ms) {
  const uint32_t start = clock.Ticks();
  for (;;) {
    const uint32_t elapsed = clock.Ticks() - start;
    if (elapsed >= ms) return;
    clock.Sleep(ms - elapsed);
  }
}

}  // namespace mirel
