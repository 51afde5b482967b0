#include "gui/application.h"

#include <QApplication>
#include <QIcon>
#include <QLibraryInfo>
#include <QTranslator>
#include <clocale>

namespace mirel {

void InitApplication(QApplication& app) {
  // Only the name: a display name would be appended to every other window's title.
  QApplication::setApplicationName(QStringLiteral("Mirel"));
  // The icon the Debian package installs into the icon theme; none when Mirel is not installed.
  QApplication::setWindowIcon(QIcon::fromTheme(QStringLiteral("mirel")));
  auto* translator = new QTranslator(&app);
  if (translator->load(QStringLiteral("qtbase_ru"),
                       QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
    QApplication::installTranslator(translator);
  } else {
    delete translator;
  }
  std::setlocale(LC_NUMERIC, "C");
}

}  // namespace mirel
