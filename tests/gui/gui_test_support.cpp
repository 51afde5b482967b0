/*
 * Waits by running a local event loop that re-checks a condition until a deadline, and saves
 * widget pictures that are read back to prove the file usable.
 */
#include "gui_test_support.h"

#include <QDir>
#include <QEventLoop>
#include <QImage>
#include <QPixmap>
#include <QTimer>
#include <cstdio>

namespace mirel::test {

bool RunEventsUntil(const std::function<bool()>& done, int timeoutMs) {
  if (done()) return true;
  QEventLoop loop;
  QTimer check;
  QObject::connect(&check, &QTimer::timeout, &loop, [&] {
    if (done()) loop.quit();
  });
  check.start(10);
  // The loop is the receiver, so a deadline still pending after an early success is dropped with
  // it.
  QTimer::singleShot(timeoutMs, &loop, &QEventLoop::quit);
  loop.exec();
  // Asked once more, since the deadline may have ended the loop.
  return done();
}

bool SaveScreenshot(QWidget& widget, const std::string& name) {
  QDir().mkpath(QStringLiteral("screenshots"));
  const QString path = QDir(QStringLiteral("screenshots"))
                           .absoluteFilePath(QString::fromStdString(name) + QStringLiteral(".png"));
  const QPixmap picture = widget.grab();
  const bool saved =
      !picture.isNull() && picture.save(path) && QImage(path).size() == picture.size();
  std::printf("screenshot %s: %s\n", saved ? "saved" : "NOT saved", path.toStdString().c_str());
  return saved;
}

}  // namespace mirel::test
