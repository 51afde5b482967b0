#include "platform/clock.h"

#include <gtest/gtest.h>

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

}  // namespace
}  // namespace mirel
