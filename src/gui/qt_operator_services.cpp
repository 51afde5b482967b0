#include "gui/qt_operator_services.h"

#include <QApplication>
#include <QMessageBox>

namespace mirel {

void QtOperatorServices::Beep() {
  dispatcher_.Send([] { QApplication::beep(); });
}

void QtOperatorServices::MessageBox(const std::string& caption, const std::string& text) {
  dispatcher_.Send([&] {
    QMessageBox::warning(nullptr, QString::fromStdString(caption), QString::fromStdString(text));
  });
}

}  // namespace mirel
