#include "platform/clock.h"

#include <chrono>
#include <ctime>
#include <thread>

namespace mirel {

namespace {

using std::chrono::milliseconds;
using std::chrono::steady_clock;

uint32_t TicksAt(steady_clock::time_point time) {
  return static_cast<uint32_t>(std::chrono::floor<milliseconds>(time.time_since_epoch()).count());
}

}  // namespace

uint32_t SteadyClock::Ticks() { return TicksAt(steady_clock::now()); }

void SteadyClock::Sleep(uint32_t ms) { std::this_thread::sleep_for(milliseconds(ms)); }

void SteadyClock::WaitUntil(uint32_t ticks, const WakeSignal& signal, uint64_t seen) {
  const steady_clock::time_point now = steady_clock::now();
  const int32_t ms = TicksUntil(TicksAt(now), ticks);
  if (ms <= 0) return;
  signal.WaitUntil(seen, std::chrono::floor<milliseconds>(now) + milliseconds(ms));
}

void ManualClock::WaitUntil(uint32_t ticks, const WakeSignal& signal, uint64_t seen) {
  if (signal.Count() != seen) return;
  const int32_t ms = TicksUntil(ticks_.load(), ticks);
  if (ms > 0) ticks_.fetch_add(static_cast<uint32_t>(ms));
}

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
