#include "support/skip_ahead_clock.h"

namespace mirel::test {

void SkipAheadClock::Sleep(uint32_t ms) {
  if (std::this_thread::get_id() == owner_) {
    skipped_.fetch_add(ms);
  } else {
    real_.Sleep(ms);
  }
}

void SkipAheadClock::WaitUntil(uint32_t ticks, const WakeSignal& signal, uint64_t seen) {
  if (signal.Count() != seen) return;
  const int32_t ms = TicksUntil(Ticks(), ticks);
  if (ms <= 0) return;
  if (std::this_thread::get_id() == owner_) {
    skipped_.fetch_add(static_cast<uint32_t>(ms));
  } else {
    real_.WaitUntil(real_.Ticks() + static_cast<uint32_t>(ms), signal, seen);
  }
}

}  // namespace mirel::test
