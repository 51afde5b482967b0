#include "platform/clock.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace mirel {
namespace {

TEST(DelayTest, WaitsTheWholeTimeAcrossTheCounterWrap) {
  ManualClock clock(0xFFFFFFF0u);
  const uint32_t start = clock.Ticks();
  Delay(clock, 100);
  EXPECT_EQ(static_cast<uint32_t>(clock.Ticks() - start), 100u);
  EXPECT_TRUE(HasElapsed(clock, start, 100));
  EXPECT_FALSE(HasElapsed(clock, start, 101));
}

TEST(DelayTest, RealClockWaitsAtLeastTheTime) {
  SteadyClock clock;
  const uint32_t start = clock.Ticks();
  Delay(clock, 20);
  EXPECT_GE(static_cast<uint32_t>(clock.Ticks() - start), 20u);
}

// A fake clock cannot wait for other threads: it moves to the tick unless the signal moved.
TEST(WaitUntilTest, ManualClockAdvancesToTheTickUnlessSignalled) {
  ManualClock clock(0xFFFFFFF0u);
  WakeSignal signal;
  const uint64_t seen = signal.Count();
  clock.WaitUntil(clock.Ticks() + 40, signal, seen);
  EXPECT_EQ(clock.Ticks(), 0x18u);  // across the wrap
  clock.WaitUntil(clock.Ticks() - 5, signal, seen);
  EXPECT_EQ(clock.Ticks(), 0x18u);  // passed already
  signal.Notify();
  clock.WaitUntil(clock.Ticks() + 40, signal, seen);
  EXPECT_EQ(clock.Ticks(), 0x18u);
}

TEST(WaitUntilTest, RealClockWaitsForTheTickOrTheSignal) {
  SteadyClock clock;
  WakeSignal signal;
  uint32_t start = clock.Ticks();
  clock.WaitUntil(start + 20, signal, signal.Count());
  EXPECT_GE(static_cast<uint32_t>(clock.Ticks() - start), 20u);

  start = clock.Ticks();
  const uint64_t seen = signal.Count();
  std::thread notifier([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    signal.Notify();
  });
  clock.WaitUntil(start + 60000, signal, seen);
  notifier.join();
  EXPECT_NE(signal.Count(), seen);
  EXPECT_LT(static_cast<uint32_t>(clock.Ticks() - start), 30000u);
}

}  // namespace
}  // namespace mirel
