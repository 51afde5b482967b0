// Helpers of the Qt suites: waiting on the event loop for a condition, acting in a dialog as it
// shows, and screenshots.
#pragma once

#include <QApplication>
#include <QEvent>
#include <QTimer>
#include <QWidget>
#include <functional>
#include <string>

namespace mirel::test {

// Runs the event loop until done() holds or timeoutMs passed; returns done(). Waits on events
// (a timer re-checks every 10 ms), never spins.
bool RunEventsUntil(const std::function<bool()>& done, int timeoutMs = 10000);

// Calls fn once each time a dialog of type T shows, from inside its event loop, for as long as
// this object lives.
template <typename T>
class OnShow : public QObject {
 public:
  explicit OnShow(std::function<void(T&)> fn) : fn_(std::move(fn)) {
    qApp->installEventFilter(this);
  }
  ~OnShow() override { qApp->removeEventFilter(this); }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    auto* dialog = qobject_cast<T*>(watched);
    if (dialog != nullptr && event->type() == QEvent::Show) {
      QTimer::singleShot(0, dialog, [this, dialog] { fn_(*dialog); });
      // Should nothing end it, the test fails instead of hanging.
      QTimer::singleShot(20000, dialog, [dialog] { dialog->reject(); });
    }
    return false;
  }

 private:
  std::function<void(T&)> fn_;
};

// Saves a picture of the widget under ./screenshots/ and prints the file's full path; true when
// the file reads back as a picture of the widget's size.
bool SaveScreenshot(QWidget& widget, const std::string& name);

}  // namespace mirel::test
