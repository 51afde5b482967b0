// The operator's desktop on Qt: the system beep, modal warning and question boxes, the file
// dialogs and the windows of the program's dialogs.
//
// Thread safety: may be called from any thread. On the user-interface thread a box is modal and
// the call returns after it was closed; from another thread a beep or box is queued for the
// user-interface thread and the call returns at once, so a caller holding a lock never waits for
// it. The file dialogs, the dialogs' windows and RunModal are for the user-interface thread.
#pragma once

#include <QPointer>
#include <QStringList>
#include <optional>
#include <string>
#include <unordered_map>

#include "platform/operator_services.h"
#include "platform/ui_activity.h"
#include "platform/ui_dispatcher.h"

class QDialog;
class QWidget;

namespace mirel {

class DialogView;
struct Dialogs;

class QtOperatorServices final : public OperatorServices {
 public:
  // Both must outlive this object.
  QtOperatorServices(UiDispatcher& dispatcher, UiActivity& activity)
      : dispatcher_(dispatcher), activity_(activity) {}

  void Beep() override;
  void MessageBox(const std::string& caption, const std::string& text) override;
  // A question box over the active window, "Да" its default button, Escape "Отмена".
  Answer Question(const std::string& caption, const std::string& text) override;
  // Qt's own file dialog (the same on every desktop); the open dialog accepts existing files
  // only. The create prompt is a question box; "No" returns to the dialog.
  std::optional<std::string> OpenFileDialog(const FileDialogOptions& options) override;
  std::optional<std::string> SaveFileDialog(const FileDialogOptions& options) override;
  // Makes the window of every dialog, hidden, as a child of owner (the main window), which
  // deletes them; ShowModal reuses them. Call once, at start-up.
  void CreateDialogWindows(Dialogs& dialogs, QWidget& owner);
  // Moves the dialog's window where the model says, activates the model and runs the window
  // modally (RunModal) until the model has closed. A close request meanwhile, or one held when
  // the show begins, closes the dialog as its title bar does. A dialog without a window from
  // CreateDialogWindows gets one for this show only.
  void ShowModal(DialogModel& dialog) override;
  // The plot window over the modal window in front (the dialog whose button asked), run by
  // RunModal.
  void ShowReReceptionPlot(float FormFiltr_N, const std::string& amplitudeFile,
                           const std::string& groupDelayFile) override;

  // Every modal show of the program goes through here: shows dialog and returns its result. A
  // close request that arrives meanwhile cancels it (the result is then QDialog::Rejected) and is
  // carried out once the operation that showed it has returned; while such a request is held,
  // nothing is shown and the result is QDialog::Rejected at once.
  int RunModal(QDialog& dialog);

 private:
  std::optional<std::string> RunFileDialog(bool save, const FileDialogOptions& options);

  UiDispatcher& dispatcher_;
  UiActivity& activity_;
  std::unordered_map<const DialogModel*, QPointer<DialogView>> windows_;
};

// Qt name filters of a "description|pattern|..." filter: each description followed by its
// patterns in brackets, "*.*" as "*" (every file, also one without a dot).
QStringList QtNameFilters(const std::string& filter);

}  // namespace mirel
