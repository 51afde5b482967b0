#include "gui/qt_operator_services.h"

#include <QApplication>
#include <QMessageBox>
#include <QThread>
#include <functional>

namespace mirel {

namespace {

// A watcher thread may hold the station or command lock while it reports a port failure, and the
// user-interface thread may be waiting for that lock: so from any other thread the beep and the
// box are queued for the user-interface thread, never waited for.
void RunOnUiThread(UiDispatcher& dispatcher, std::function<void()> fn) {
  if (QThread::currentThread() == QCoreApplication::instance()->thread())
    fn();
  else
    dispatcher.Post(std::move(fn));
}

}  // namespace

void QtOperatorServices::Beep() {
  RunOnUiThread(dispatcher_, [] { QApplication::beep(); });
}

void QtOperatorServices::MessageBox(const std::string& caption, const std::string& text) {
  RunOnUiThread(dispatcher_, [caption, text] {
    QMessageBox::warning(nullptr, QString::fromStdString(caption), QString::fromStdString(text));
  });
}

}  // namespace mirel
