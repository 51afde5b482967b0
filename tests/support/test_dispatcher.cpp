#include "support/test_dispatcher.h"

#include <chrono>

namespace mirel::test {

void TestDispatcher::Send(std::function<void()> fn) {
  if (std::this_thread::get_id() == uiThread_) {
    fn();
    return;
  }
  bool finished = false;
  std::unique_lock<std::mutex> lock(mutex_);
  calls_.push_back({std::move(fn), &finished});
  queued_.notify_all();
  ran_.wait(lock, [&] { return finished; });
}

void TestDispatcher::Post(std::function<void()> fn) {
  std::lock_guard<std::mutex> guard(mutex_);
  calls_.push_back({std::move(fn), nullptr});
  queued_.notify_all();
}

int TestDispatcher::Pump() {
  int count = 0;
  for (;;) {
    Call call;
    {
      std::lock_guard<std::mutex> guard(mutex_);
      if (calls_.empty()) return count;
      call = std::move(calls_.front());
      calls_.pop_front();
    }
    call.fn();
    ++count;
    if (call.finished) {
      std::lock_guard<std::mutex> guard(mutex_);
      *call.finished = true;
      ran_.notify_all();
    }
  }
}

bool TestDispatcher::PumpUntil(const std::function<bool()>& done, uint32_t timeoutMs) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  while (!done()) {
    if (Pump() > 0) continue;
    std::unique_lock<std::mutex> lock(mutex_);
    if (queued_.wait_until(
            lock,
            std::min(deadline, std::chrono::steady_clock::now() + std::chrono::milliseconds(5)),
            [&] { return !calls_.empty(); }))
      continue;
    if (std::chrono::steady_clock::now() >= deadline) break;
  }
  return done();
}

}  // namespace mirel::test
