#include "gui_test_support.h"

#include <QDir>
#include <QEventLoop>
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
  QTimer::singleShot(timeoutMs, &loop, &QEventLoop::quit);
  loop.exec();
  return done();
}

namespace {

bool SaveIn(QWidget& widget, const QDir& folder, const std::string& name) {
  const QString path =
      folder.absoluteFilePath(QString::fromStdString(name) + QStringLiteral(".png"));
  const bool saved = folder.mkpath(QStringLiteral(".")) && widget.grab().save(path);
  std::printf("picture %s: %s\n", saved ? "saved" : "NOT saved", path.toStdString().c_str());
  return saved;
}

}  // namespace

void SaveScreenshot(QWidget& widget, const std::string& name) {
  SaveIn(widget, QDir(QStringLiteral("screenshots")), name);
}

bool SavePicture(QWidget& widget, const std::string& name) {
  return SaveIn(widget, QDir(QStringLiteral(MIREL_PICTURES_DIR)), name);
}

}  // namespace mirel::test
