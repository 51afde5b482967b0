// The real clock, except that the thread that made it skips its own waits: its Sleep moves the
// time ahead instead of sleeping. A test's user-interface thread then goes through the waits of
// the identification, the shut-down and the ready byte in no wall time, while the watcher threads
// sleep in real time as in the program.
//
// Thread safety: every member may be called from any thread.
#pragma once

#include <atomic>
#include <cstdint>
#include <thread>

#include "platform/clock.h"

namespace mirel::test {

class SkipAheadClock final : public Clock {
 public:
  uint32_t Ticks() override { return real_.Ticks() + skipped_.load(); }
  void Sleep(uint32_t ms) override;
  void WaitUntil(uint32_t ticks, const WakeSignal& signal, uint64_t seen) override;
  LocalTime Now() override { return real_.Now(); }

 private:
  SteadyClock real_;
  std::atomic<uint32_t> skipped_{0};
  const std::thread::id owner_ = std::this_thread::get_id();
};

}  // namespace mirel::test
