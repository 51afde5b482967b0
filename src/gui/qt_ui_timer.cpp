#include "gui/qt_ui_timer.h"

#include <chrono>
#include <utility>

namespace mirel {

QtUiTimer::QtUiTimer() {
  timer_.setSingleShot(true);
  timer_.setTimerType(Qt::PreciseTimer);
  // Taken before it runs: the call may start the timer anew.
  QObject::connect(&timer_, &QTimer::timeout, [this] {
    if (std::function<void()> due = std::exchange(due_, nullptr)) due();
  });
}

void QtUiTimer::Start(uint32_t delayMs, std::function<void()> fn) {
  due_ = std::move(fn);
  timer_.start(std::chrono::milliseconds(delayMs));
}

void QtUiTimer::Stop() {
  timer_.stop();
  due_ = nullptr;
}

}  // namespace mirel
