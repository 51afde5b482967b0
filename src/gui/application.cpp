#include "gui/application.h"

#include <QApplication>
#include <QIcon>
#include <QLibraryInfo>
#include <QTranslator>
#include <clocale>

namespace mirel {

void InitCoreApplication() {
  // Only the name: a display name would be appended to every other window's title.
  QCoreApplication::setApplicationName(QStringLiteral("Mirel"));
  std::setlocale(LC_NUMERIC, "C");
}

void InitApplication(QApplication& app) {
  InitCoreApplication();
  // The icon the Debian package installs into the icon theme; none when Mirel is not installed.
  QApplication::setWindowIcon(QIcon::fromTheme(QStringLiteral("mirel")));
  auto* translator = new QTranslator(&app);
  if (translator->load(QStringLiteral("qtbase_ru"),
                       QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
    QApplication::installTranslator(translator);
  } else {
    delete translator;
  }
}

}  // namespace mirel
