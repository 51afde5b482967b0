#include "gui/qt_ui_clock.h"

#include <gtest/gtest.h>

#include <QCursor>
#include <QGuiApplication>
#include <atomic>
#include <thread>

#include "gui/qt_ui_dispatcher.h"
#include "gui_test_support.h"

namespace mirel {
namespace {

// A port object on another thread hands over a protocol line (sent: it waits) and a message
// (posted) while the user-interface thread waits inside an operation.
TEST(QtUiClockTest, AWaitServesSentCallsHoldsPostedOnesAndShowsTheBusyCursor) {
  UiActivity activity;
  SteadyClock steady;
  QtUiClock clock(steady, activity);
  QtUiDispatcher ui(activity);
  std::atomic<bool> sent{false};
  bool sentDuringTheWait = false;
  Qt::CursorShape cursorDuringTheWait = Qt::ArrowCursor;
  bool posted = false;
  bool postedDuringTheWait = true;
  std::thread watcher([&] {
    ui.Post([&] {
      posted = true;
      postedDuringTheWait = activity.Waiting();
    });
    ui.Send([&] {
      sentDuringTheWait = activity.Waiting();
      if (const QCursor* cursor = QGuiApplication::overrideCursor())
        cursorDuringTheWait = cursor->shape();
    });
    sent = true;
  });
  const uint32_t start = steady.Ticks();
  while (!sent && !HasElapsed(steady, start, 20000)) clock.Sleep(20);
  watcher.join();
  EXPECT_TRUE(sentDuringTheWait);
  EXPECT_EQ(cursorDuringTheWait, Qt::WaitCursor);
  EXPECT_FALSE(posted) << "held until the operation has returned to the event loop";
  EXPECT_TRUE(test::RunEventsUntil([&] { return posted; }));
  EXPECT_FALSE(postedDuringTheWait);
  EXPECT_TRUE(test::RunEventsUntil([] { return QGuiApplication::overrideCursor() == nullptr; }));
}

// The ready wait waits for its port's wake signal: it serves the thread's events as a sleep does
// and ends as soon as the signal moves.
TEST(QtUiClockTest, AWaitForASignalServesSentCallsAndEndsWhenItMoves) {
  UiActivity activity;
  SteadyClock steady;
  QtUiClock clock(steady, activity);
  QtUiDispatcher ui(activity);
  WakeSignal signal;
  const uint64_t seen = signal.Count();
  bool sentDuringTheWait = false;
  std::thread watcher([&] {
    ui.Send([&] { sentDuringTheWait = activity.Waiting(); });
    signal.Notify();
  });
  const uint32_t start = steady.Ticks();
  clock.WaitUntil(start + 60000, signal, seen);
  watcher.join();
  EXPECT_TRUE(sentDuringTheWait);
  EXPECT_LT(steady.Ticks() - start, 30000u);
}

}  // namespace
}  // namespace mirel
