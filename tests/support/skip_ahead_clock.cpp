#include "support/skip_ahead_clock.h"

namespace mirel::test {

void SkipAheadClock::Sleep(uint32_t ms) {
  if (std::this_thread::get_id() == owner_) {
    skipped_.fetch_add(ms);
  } else {
    real_.Sleep(ms);
  }
}

}  // namespace mirel::test
