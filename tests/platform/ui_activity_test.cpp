#include "platform/ui_activity.h"

#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <string>
#include <vector>

namespace mirel {
namespace {

using Kind = UiActivity::Kind;

// An activity whose scheduled calls wait until the test runs them, as they would wait in the
// event loop; `done` records what ran, in order.
class UiActivityTest : public ::testing::Test {
 protected:
  UiActivityTest() {
    activity.SetScheduler([this](std::function<void()> fn) { scheduled.push_back(std::move(fn)); });
  }

  // Runs the scheduled calls, and those they schedule, as the main event loop would.
  void RunEventLoop() {
    while (!scheduled.empty()) {
      std::function<void()> next = std::move(scheduled.front());
      scheduled.pop_front();
      next();
    }
  }
  std::function<void()> Record(std::string what) {
    return [this, what] { done.push_back(what); };
  }

  UiActivity activity;
  std::deque<std::function<void()>> scheduled;
  std::vector<std::string> done;
};

TEST_F(UiActivityTest, WithNothingOpenBothRunAtOnce) {
  activity.RunHandOver(Record("hand-over"));
  activity.RequestClose(Record("close"));
  EXPECT_EQ(done, (std::vector<std::string>{"hand-over", "close"}));
  EXPECT_TRUE(scheduled.empty());
  EXPECT_FALSE(activity.CloseHeld());
}

TEST_F(UiActivityTest, HandOversRunInAModalShowAndWaitOutAWaitInOrder) {
  {
    UiActivity::Scope modal(activity, Kind::kModal);
    activity.RunHandOver(Record("in the modal show"));
    {
      UiActivity::Scope wait(activity, Kind::kWait);
      activity.RunHandOver(Record("first"));
      activity.RunHandOver(Record("second"));
      RunEventLoop();  // a release that arrives inside the wait changes nothing
      EXPECT_EQ(done, std::vector<std::string>{"in the modal show"});
    }
    // The wait is over, the modal show's event loop serves them; a newer one goes behind them.
    activity.RunHandOver(Record("third"));
    EXPECT_EQ(done, std::vector<std::string>{"in the modal show"});
    RunEventLoop();
  }
  EXPECT_EQ(done, (std::vector<std::string>{"in the modal show", "first", "second", "third"}));
}

TEST_F(UiActivityTest, ACloseInsideAModalShowCancelsItAndWaitsForTheMainEventLoop) {
  int cancels = 0;
  {
    UiActivity::Scope modal(activity, Kind::kModal, [&] { ++cancels; });
    activity.RequestClose(Record("close"));
    activity.RequestClose(Record("second close"));
    EXPECT_EQ(cancels, 1);
    EXPECT_TRUE(activity.CloseHeld());
    RunEventLoop();
    {
      // The operation that showed it goes on, and waits.
      UiActivity::Scope wait(activity, Kind::kWait);
      RunEventLoop();
    }
    done.push_back("operation goes on");
  }
  EXPECT_EQ(done, std::vector<std::string>{"operation goes on"});
  RunEventLoop();
  EXPECT_EQ(done, (std::vector<std::string>{"operation goes on", "close"}));
  EXPECT_FALSE(activity.CloseHeld());
}

TEST_F(UiActivityTest, ACloseInsideAWaitWaitsForTheWholeOperationAndNestedShowsAreCancelled) {
  int outerCancels = 0;
  int innerCancels = 0;
  {
    UiActivity::Scope outer(activity, Kind::kModal, [&] { ++outerCancels; });
    UiActivity::Scope inner(activity, Kind::kModal, [&] { ++innerCancels; });
    UiActivity::Scope wait(activity, Kind::kWait);
    activity.RequestClose(Record("close"));
    activity.RunHandOver(Record("hand-over"));
  }
  EXPECT_EQ(outerCancels, 1);
  EXPECT_EQ(innerCancels, 1);
  RunEventLoop();
  EXPECT_EQ(done, (std::vector<std::string>{"hand-over", "close"}));
}

}  // namespace
}  // namespace mirel
