// A count of events that wakes the threads waiting for the next one: a serial backend notifies
// it when bytes arrive or a modem line changes. A waiter reads the count before it looks at what
// it waits for and then waits for a count that differs, so an event that comes between its look
// and its wait is not missed; any number of threads may wait on one signal.
//
// Thread safety: every member may be called from any thread. Notify takes only the signal's own
// lock, so it may be called with any other lock held.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>

namespace mirel {

class WakeSignal {
 public:
  uint64_t Count() const;
  void Notify();
  // Waits until the count differs from seen or the time point has passed; true when it differs.
  bool WaitUntil(uint64_t seen, std::chrono::steady_clock::time_point until) const;

 private:
  mutable std::mutex mutex_;  // guards count_
  mutable std::condition_variable changed_;
  uint64_t count_ = 0;
};

}  // namespace mirel
