// A UiTimer on a test's clock: its call runs when the test fires it at or after its time.
#pragma once

#include <cstdint>
#include <functional>
#include <utility>

#include "platform/clock.h"
#include "platform/ui_timer.h"

namespace mirel::test {

class ManualTimer final : public UiTimer {
 public:
  explicit ManualTimer(Clock& clock) : clock_(clock) {}

  void Start(uint32_t delayMs, std::function<void()> fn) override {
    due_ = clock_.Ticks() + delayMs;
    call_ = std::move(fn);
  }
  void Stop() override { call_ = nullptr; }

  bool Armed() const { return static_cast<bool>(call_); }
  // The clock's tick the call is due at (while Armed).
  uint32_t Due() const { return due_; }
  // Runs the call when it is due; true when it ran.
  bool FireIfDue() {
    if (!call_ || static_cast<int32_t>(clock_.Ticks() - due_) < 0) return false;
    std::exchange(call_, nullptr)();
    return true;
  }

 private:
  Clock& clock_;
  uint32_t due_ = 0;
  std::function<void()> call_;
};

}  // namespace mirel::test
