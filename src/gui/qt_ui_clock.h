// The program's clock on Qt: the time of a base clock, and waits that keep the windows alive. A
// wait on the user-interface thread (the core's Delay, a module's ready wait, the identification
// second, ...) runs that thread's events between slices of the base clock's sleep: the windows
// repaint, protocol lines handed over by the port objects appear, and close requests are taken
// (and held, UiActivity). Operator input (mouse, keys, the close box) stays queued until the
// operation has returned, hand-overs of the watcher threads are held by the activity, and the
// busy cursor shows until the thread is back in an event loop that serves the operator (a program
// without a desk runs a QCoreApplication, which has no cursor). Waits on any other thread are the
// base clock's own and touch nothing of Qt.
//
// Thread safety: Ticks, Now and Sleep may be called from any thread; construct and destroy it on
// the user-interface thread.
#pragma once

#include <QObject>
#include <thread>

#include "platform/clock.h"
#include "platform/ui_activity.h"

namespace mirel {

class QtUiClock final : public Clock {
 public:
  // The longest the user-interface thread sleeps without serving its events while it waits.
  static constexpr uint32_t kEventSliceMs = 10;

  // base and activity must outlive this clock.
  QtUiClock(Clock& base, UiActivity& activity);
  ~QtUiClock() override;

  uint32_t Ticks() override { return base_.Ticks(); }
  void Sleep(uint32_t ms) override;
  void WaitUntil(uint32_t ticks, const WakeSignal& signal, uint64_t seen) override;
  LocalTime Now() override { return base_.Now(); }

 private:
  // Serves the thread's events between slices of at most kEventSliceMs of the base clock's wait,
  // until ticks or the signal.
  void WaitOnUiThread(uint32_t ticks, const WakeSignal& signal, uint64_t seen);
  void ScheduleCursorCheck();

  Clock& base_;
  UiActivity& activity_;
  const std::thread::id uiThread_;
  const bool hasCursor_;
  // User-interface thread only.
  bool busyCursor_ = false;
  bool cursorCheckScheduled_ = false;
  QObject context_;
};

}  // namespace mirel
