// The operator's desk as the core sees it, with a remote command's answers in front of it.
//
// The program's handlers ask their operator (OperatorServices) for the dialogs they show. While
// a remote command runs (a Command scope is open), the dialogs are answered from the command
// instead: each dialog is activated as for the operator, then acted on through its own entry
// points — typing into a field, clicking a check box or a button — as the operator's hands would,
// and closed; the file dialogs choose the command's file. No window is shown. A dialog the
// command brought no answer for (a warning that the action is not possible now) is closed by its
// title bar and noted. Outside a command every request goes to the desk; the beep and the
// message boxes always do, so that the operator hears and sees what went wrong, and so does the
// plot of the re-reception sections, which only the operator's own click shows.
//
// Thread safety: ShowModal, the file dialogs and Command on the user-interface thread; Beep and
// MessageBox from any thread, as the desk allows.
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/operator_services.h"

namespace mirel::remote {

// What the operator does in one dialog after its activation: the dialog it is meant for and the
// actions (e.g. types a value and presses "Установить и закрыть").
struct DialogAnswer {
  const DialogModel* dialog = nullptr;
  std::function<void(DialogModel&)> act;
};

class RemoteOperator final : public OperatorServices {
 public:
  explicit RemoteOperator(OperatorServices& desk) : desk_(desk) {}

  void Beep() override { desk_.Beep(); }
  void MessageBox(const std::string& caption, const std::string& text) override {
    desk_.MessageBox(caption, text);
  }
  std::optional<std::string> OpenFileDialog(const FileDialogOptions& options) override;
  std::optional<std::string> SaveFileDialog(const FileDialogOptions& options) override;
  void ShowModal(DialogModel& dialog) override;
  // Only the operator's own click in the impairment dialog shows the plot.
  void ShowReReceptionPlot(float FormFiltr_N, const std::string& amplitudeFile,
                           const std::string& groupDelayFile) override {
    desk_.ShowReReceptionPlot(FormFiltr_N, amplitudeFile, groupDelayFile);
  }

  // The answers of one remote command, from construction to destruction; one at a time.
  class Command {
   public:
    // dialogs: for the dialogs shown, in the order they are shown (a dialog shown from another
    // one's answer takes the next); file: the full name that a file dialog chooses, once.
    Command(RemoteOperator& remote, std::vector<DialogAnswer> dialogs,
            std::optional<std::string> file = {});
    ~Command();
    Command(const Command&) = delete;
    Command& operator=(const Command&) = delete;

    // The dialogs shown without an answer, in the order they were shown.
    const std::vector<const DialogModel*>& Unanswered() const { return unanswered_; }

   private:
    friend class RemoteOperator;
    RemoteOperator& remote_;
    std::vector<DialogAnswer> dialogs_;
    size_t next_ = 0;
    std::optional<std::string> file_;
    std::vector<const DialogModel*> unanswered_;
  };

 private:
  std::optional<std::string> ChooseFile(const FileDialogOptions& options, bool save);

  OperatorServices& desk_;
  Command* command_ = nullptr;
};

}  // namespace mirel::remote
