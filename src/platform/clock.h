// Time services of the core: a millisecond tick counter, the local date and time, and waiting.
//
// Thread safety: every Clock implementation may be called from any thread at the same time.
#pragma once

#include <atomic>
#include <cstdint>

#include "platform/wake_signal.h"

namespace mirel {

// Local calendar time, as the protocol prints it.
struct LocalTime {
  int year = 2000;  // four digits
  int month = 1;    // 1..12
  int day = 1;      // 1..31
  int hour = 0;     // 0..23
  int minute = 0;
  int second = 0;
};

class Clock {
 public:
  virtual ~Clock() = default;
  // Milliseconds since an arbitrary origin; wraps at 2^32, so differences are taken modulo 2^32.
  virtual uint32_t Ticks() = 0;
  // Gives the processor away for about ms milliseconds (a fake clock just advances).
  virtual void Sleep(uint32_t ms) = 0;
  // Gives the processor away until the tick counter reaches ticks (at most 2^31 ms ahead; one
  // already reached returns at once), or until signal counts past seen. A fake clock, whose time
  // other threads do not move, returns at once when the signal moved and else advances to ticks.
  virtual void WaitUntil(uint32_t ticks, const WakeSignal& signal, uint64_t seen) = 0;
  virtual LocalTime Now() = 0;
};

// The real clock: steady_clock ticks, the system's local time, real sleeping.
class SteadyClock final : public Clock {
 public:
  uint32_t Ticks() override;
  void Sleep(uint32_t ms) override;
  // Wakes at the start of the tick, so that a waiter sees what falls due at it.
  void WaitUntil(uint32_t ticks, const WakeSignal& signal, uint64_t seen) override;
  LocalTime Now() override;
};

// A test clock whose time only moves when somebody sleeps on it or advances it. Polling loops that
// sleep 1 ms per idle pass therefore run a whole second of waiting in no wall time.
class ManualClock final : public Clock {
 public:
  explicit ManualClock(uint32_t start = 0) : ticks_(start) {}
  uint32_t Ticks() override { return ticks_.load(); }
  void Sleep(uint32_t ms) override { ticks_.fetch_add(ms); }
  void WaitUntil(uint32_t ticks, const WakeSignal& signal, uint64_t seen) override;
  LocalTime Now() override { return now_; }
  void Advance(uint32_t ms) { ticks_.fetch_add(ms); }
  void SetNow(const LocalTime& now) { now_ = now; }  // set before other threads read it

 private:
  std::atomic<uint32_t> ticks_;
  LocalTime now_{};
};

// Milliseconds from now until ticks, negative once passed (modulo 2^32).
inline int32_t TicksUntil(uint32_t now, uint32_t ticks) {
  return static_cast<int32_t>(ticks - now);
}

// True once at least ms milliseconds have passed since start (modulo 2^32, so a wrap does no harm).
inline bool HasElapsed(Clock& clock, uint32_t start, uint32_t ms) {
  return static_cast<uint32_t>(clock.Ticks() - start) >= ms;
}

// Waits until at least ms milliseconds have passed on the clock, yielding the processor meanwhile.
void Delay(Clock& clock, uint32_t ms);

}  // namespace mirel
