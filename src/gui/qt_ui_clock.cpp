#include "gui/qt_ui_clock.h"

#include <QCoreApplication>
#include <QCursor>
#include <QGuiApplication>
#include <QMetaObject>
#include <algorithm>

namespace mirel {

QtUiClock::QtUiClock(Clock& base, UiActivity& activity)
    : base_(base),
      activity_(activity),
      uiThread_(std::this_thread::get_id()),
      hasCursor_(qobject_cast<QGuiApplication*>(QCoreApplication::instance()) != nullptr) {}

QtUiClock::~QtUiClock() {
  if (busyCursor_) QGuiApplication::restoreOverrideCursor();
}

void QtUiClock::Sleep(uint32_t ms) {
  if (std::this_thread::get_id() == uiThread_) {
    const WakeSignal never;
    WaitOnUiThread(base_.Ticks() + ms, never, never.Count());
  } else {
    base_.Sleep(ms);
  }
}

void QtUiClock::WaitUntil(uint32_t ticks, const WakeSignal& signal, uint64_t seen) {
  if (std::this_thread::get_id() == uiThread_) {
    WaitOnUiThread(ticks, signal, seen);
  } else {
    base_.WaitUntil(ticks, signal, seen);
  }
}

void QtUiClock::WaitOnUiThread(uint32_t ticks, const WakeSignal& signal, uint64_t seen) {
  const UiActivity::Scope wait(activity_, UiActivity::Kind::kWait);
  if (hasCursor_ && !busyCursor_) {
    QGuiApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
    busyCursor_ = true;
  }
  do {
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    const uint32_t now = base_.Ticks();
    const int32_t remaining = TicksUntil(now, ticks);
    if (remaining <= 0) break;
    base_.WaitUntil(now + std::min(static_cast<uint32_t>(remaining), kEventSliceMs), signal, seen);
  } while (signal.Count() == seen);
  if (busyCursor_) ScheduleCursorCheck();
}

// The check runs from the next event loop that serves the thread's events: still inside a wait
// (the operation goes on waiting) the cursor stays and the end of that wait checks again.
void QtUiClock::ScheduleCursorCheck() {
  if (cursorCheckScheduled_) return;
  cursorCheckScheduled_ = true;
  QMetaObject::invokeMethod(
      &context_,
      [this] {
        cursorCheckScheduled_ = false;
        if (busyCursor_ && !activity_.Waiting()) {
          QGuiApplication::restoreOverrideCursor();
          busyCursor_ = false;
        }
      },
      Qt::QueuedConnection);
}

}  // namespace mirel
