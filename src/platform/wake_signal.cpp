#include "platform/wake_signal.h"

namespace mirel {

uint64_t WakeSignal::Count() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return count_;
}

void WakeSignal::Notify() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    ++count_;
  }
  changed_.notify_all();
}

bool WakeSignal::WaitUntil(uint64_t seen, std::chrono::steady_clock::time_point until) const {
  std::unique_lock<std::mutex> lock(mutex_);
  return changed_.wait_until(lock, until, [&] { return count_ != seen; });
}

}  // namespace mirel
