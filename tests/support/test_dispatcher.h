// A user-interface thread for tests: the thread that constructs the dispatcher is the UI thread.
// Calls from it run at once; calls from other threads wait in a queue until the test pumps it.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

#include "platform/ui_dispatcher.h"

namespace mirel::test {

class TestDispatcher final : public UiDispatcher {
 public:
  TestDispatcher() : uiThread_(std::this_thread::get_id()) {}

  void Send(std::function<void()> fn) override;
  void Post(std::function<void()> fn) override;

  // Runs every queued call on the calling (UI) thread; returns how many ran.
  int Pump();
  // Pumps until done() is true or timeoutMs of real time passed; returns done().
  bool PumpUntil(const std::function<bool()>& done, uint32_t timeoutMs = 10000);

 private:
  struct Call {
    std::function<void()> fn;
    bool* finished = nullptr;  // set for Send: the sender waits for it
  };
  const std::thread::id uiThread_;
  std::mutex mutex_;
  std::condition_variable ran_;
  std::condition_variable queued_;
  std::deque<Call> calls_;
};

}  // namespace mirel::test
