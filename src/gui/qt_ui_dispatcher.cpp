#include "gui/qt_ui_dispatcher.h"

#include <QMetaObject>
#include <QThread>

namespace mirel {

QtUiDispatcher::QtUiDispatcher(UiActivity& activity) : activity_(activity) {
  activity_.SetScheduler([this](std::function<void()> fn) {
    QMetaObject::invokeMethod(&context_, std::move(fn), Qt::QueuedConnection);
  });
}

QtUiDispatcher::~QtUiDispatcher() { activity_.SetScheduler({}); }

void QtUiDispatcher::Send(std::function<void()> fn) {
  if (QThread::currentThread() == context_.thread()) {
    fn();
    return;
  }
  QMetaObject::invokeMethod(
      &context_, [&fn] { fn(); }, Qt::BlockingQueuedConnection);
}

void QtUiDispatcher::Post(std::function<void()> fn) {
  QMetaObject::invokeMethod(
      &context_, [this, fn = std::move(fn)]() mutable { activity_.RunHandOver(std::move(fn)); },
      Qt::QueuedConnection);
}

}  // namespace mirel
