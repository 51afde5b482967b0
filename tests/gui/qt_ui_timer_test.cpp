#include "gui/qt_ui_timer.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "gui_test_support.h"

namespace mirel {
namespace {

TEST(QtUiTimerTest, RunsTheCallOnceWhenItsTimeHasCome) {
  QtUiTimer timer;
  int calls = 0;
  timer.Start(40, [&] { ++calls; });
  ASSERT_TRUE(test::RunEventsUntil([&] { return calls == 1; }));
  test::RunEventsUntil([] { return false; }, 100);
  EXPECT_EQ(calls, 1);
}

// A start replaces the call still due, a stop drops it, and a call may start the timer anew.
TEST(QtUiTimerTest, AStartReplacesTheCallDueAndAStopDropsIt) {
  QtUiTimer timer;
  std::vector<int> calls;
  timer.Start(20000, [&] { calls.push_back(1); });
  timer.Start(10, [&] { calls.push_back(2); });
  ASSERT_TRUE(test::RunEventsUntil([&] { return !calls.empty(); }));
  timer.Start(10, [&] { calls.push_back(3); });
  timer.Stop();
  test::RunEventsUntil([] { return false; }, 100);
  EXPECT_EQ(calls, std::vector<int>{2});

  std::function<void()> again = [&] {
    calls.push_back(4);
    if (calls.size() < 4) timer.Start(5, again);
  };
  timer.Start(5, again);
  EXPECT_TRUE(test::RunEventsUntil([&] { return calls.size() == 4; }));
  EXPECT_EQ(calls, (std::vector<int>{2, 4, 4, 4}));
}

}  // namespace
}  // namespace mirel
