#include "gui/qt_operator_services.h"

#include <QApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QPushButton>
#include <QThread>
#include <functional>
#include <initializer_list>
#include <memory>

#include "dialogs/dialogs.h"
#include "gui/dialog_view.h"
#include "gui/re_reception_plot_window.h"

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
  RunOnUiThread(dispatcher_, [this, caption, text] {
    QMessageBox box(QMessageBox::Warning, QString::fromStdString(caption),
                    QString::fromStdString(text), QMessageBox::Ok);
    RunModal(box);
  });
}

Answer QtOperatorServices::Question(const std::string& caption, const std::string& text) {
  QMessageBox box(QMessageBox::Question, QString::fromStdString(caption),
                  QString::fromStdString(text), QMessageBox::NoButton,
                  QApplication::activeWindow());
  QPushButton* yes = box.addButton(QStringLiteral("Да"), QMessageBox::YesRole);
  QPushButton* no = box.addButton(QStringLiteral("Нет"), QMessageBox::NoRole);
  box.setEscapeButton(box.addButton(QStringLiteral("Отмена"), QMessageBox::RejectRole));
  box.setDefaultButton(yes);
  RunModal(box);
  // A close request of the program cancels the box, whatever was clicked.
  if (activity_.CloseHeld()) return Answer::kCancel;
  if (box.clickedButton() == yes) return Answer::kYes;
  return box.clickedButton() == no ? Answer::kNo : Answer::kCancel;
}

int QtOperatorServices::RunModal(QDialog& dialog) {
  if (activity_.CloseHeld()) return QDialog::Rejected;
  const UiActivity::Scope modal(activity_, UiActivity::Kind::kModal,
                                [&dialog] { dialog.reject(); });
  const int result = dialog.exec();
  return activity_.CloseHeld() ? QDialog::Rejected : result;
}

std::optional<std::string> QtOperatorServices::OpenFileDialog(const FileDialogOptions& options) {
  return RunFileDialog(false, options);
}

std::optional<std::string> QtOperatorServices::SaveFileDialog(const FileDialogOptions& options) {
  return RunFileDialog(true, options);
}

std::optional<std::string> QtOperatorServices::RunFileDialog(bool save,
                                                             const FileDialogOptions& options) {
  std::optional<std::string> chosen;
  dispatcher_.Send([&] {
    QFileDialog dialog;
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    dialog.setFileMode(save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    // The descriptions already name their patterns; the brackets Qt needs stay hidden.
    dialog.setOption(QFileDialog::HideNameFilterDetails);
    dialog.setNameFilters(QtNameFilters(options.filter));
    dialog.setDefaultSuffix(QString::fromStdString(options.defaultExtension));
    dialog.setOption(QFileDialog::DontConfirmOverwrite, !options.promptOverwrite);
    // Qt's dialog has no read-only check box, so hideReadOnly needs nothing.
    while (RunModal(dialog) == QDialog::Accepted && !dialog.selectedFiles().isEmpty()) {
      const QString path = QFileInfo(dialog.selectedFiles().front()).absoluteFilePath();
      const bool create = options.promptCreate && !QFileInfo::exists(path);
      if (!create) {
        chosen = path.toStdString();
        return;
      }
      QMessageBox question(QMessageBox::Question, dialog.windowTitle(),
                           QStringLiteral("Файл \"%1\" не существует.\nСоздать файл?").arg(path),
                           QMessageBox::Yes | QMessageBox::No);
      if (RunModal(question) == QMessageBox::Yes) {
        chosen = path.toStdString();
        return;
      }
    }
  });
  return chosen;
}

void QtOperatorServices::CreateDialogWindows(Dialogs& dialogs, QWidget& owner) {
  for (DialogModel* dialog : std::initializer_list<DialogModel*>{
           &dialogs.CSetSimParm, &dialogs.AboutBox, &dialogs.CSetPhstParm, &dialogs.CSetRestParm,
           &dialogs.CWarn, &dialogs.CRel, &dialogs.Quest, &dialogs.CSetHybParm}) {
    windows_[dialog] = new DialogView(*dialog, &owner);
  }
}

void QtOperatorServices::ShowModal(DialogModel& dialog) {
  std::unique_ptr<DialogView> once;
  DialogView* window = nullptr;
  if (const auto found = windows_.find(&dialog); found != windows_.end()) window = found->second;
  if (window == nullptr) {
    once = std::make_unique<DialogView>(dialog, QApplication::activeWindow());
    window = once.get();
  }
  window->Place();
  dialog.Activate();
  RunModal(*window);
  // Cancelled by a close request, or not shown while one is held: closed as by the title bar, so
  // that nothing is applied and the caller shows it no more.
  if (dialog.Shown()) dialog.Close();
}

void QtOperatorServices::ShowReReceptionPlot(float FormFiltr_N, const std::string& amplitudeFile,
                                             const std::string& groupDelayFile) {
  ReReceptionPlotWindow window(FormFiltr_N, amplitudeFile, groupDelayFile,
                               QApplication::activeModalWidget());
  RunModal(window);
}

QStringList QtNameFilters(const std::string& filter) {
  const QStringList parts = QString::fromStdString(filter).split(QLatin1Char('|'));
  QStringList filters;
  for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
    QStringList patterns = parts[i + 1].split(QLatin1Char(';'), Qt::SkipEmptyParts);
    for (QString& pattern : patterns) {
      pattern = pattern.trimmed();
      if (pattern == QLatin1String("*.*")) pattern = QStringLiteral("*");
    }
    filters << parts[i] + QStringLiteral(" (") + patterns.join(QLatin1Char(' ')) + QLatin1Char(')');
  }
  return filters;
}

}  // namespace mirel
