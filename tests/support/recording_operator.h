// An operator that records every beep, message box, question, file dialog, dialog and plot
// instead of showing them, answers the questions and file dialogs from a script, and acts in the
// shown dialogs from a script.
#pragma once

#include <deque>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/operator_services.h"

namespace mirel::test {

struct ShownMessage {
  std::string caption;
  std::string text;
};

struct ShownFileDialog {
  bool save;  // the save dialog, else the open dialog
  FileDialogOptions options;
};

// The settings a plot of the re-reception sections was shown for.
struct ShownPlot {
  float FormFiltr_N;
  std::string amplitudeFile;
  std::string groupDelayFile;
  bool operator==(const ShownPlot&) const = default;
};

// One thing the operator does in a shown dialog, to the element of that name.
struct DialogAction {
  enum class Kind { Type, Leave, Up, Down, Click, Choose, CloseWindow };
  Kind kind;
  std::string element;
  std::string text;  // Type: what is typed (a field or a combo box); Choose: the radio item
};

struct Act {
  static DialogAction Type(std::string element, std::string text) {
    return {DialogAction::Kind::Type, std::move(element), std::move(text)};
  }
  static DialogAction Leave(std::string field) {
    return {DialogAction::Kind::Leave, std::move(field), ""};
  }
  static DialogAction Up(std::string field) {
    return {DialogAction::Kind::Up, std::move(field), ""};
  }
  static DialogAction Down(std::string field) {
    return {DialogAction::Kind::Down, std::move(field), ""};
  }
  // A button or a check box.
  static DialogAction Click(std::string element) {
    return {DialogAction::Kind::Click, std::move(element), ""};
  }
  static DialogAction Choose(std::string radioGroup, std::string item) {
    return {DialogAction::Kind::Choose, std::move(radioGroup), std::move(item)};
  }
  // The window's close box in its title bar.
  static DialogAction CloseWindow() { return {DialogAction::Kind::CloseWindow, "", ""}; }
};

class RecordingOperator final : public OperatorServices {
 public:
  void Beep() override;
  void MessageBox(const std::string& caption, const std::string& text) override;
  // Each question takes the next scripted answer; without one it is cancelled.
  Answer Question(const std::string& caption, const std::string& text) override;
  // Each dialog takes the next scripted answer; without one it is cancelled.
  std::optional<std::string> OpenFileDialog(const FileDialogOptions& options) override;
  std::optional<std::string> SaveFileDialog(const FileDialogOptions& options) override;
  // Runs the dialog's activation, then the next script, and returns: a dialog still open when
  // its script ends (or without a script) is closed by its title bar. An action for an element
  // the dialog lacks, or after it closed, fails the test.
  void ShowModal(DialogModel& dialog) override;
  void ShowReReceptionPlot(float FormFiltr_N, const std::string& amplitudeFile,
                           const std::string& groupDelayFile) override;

  // The answer of the next question.
  void AnswerQuestion(Answer answer);
  // The answer of the next file dialog: a full file name, or nothing to cancel.
  void AnswerFileDialog(std::optional<std::string> answer);
  // What the operator does in the next dialog shown; scripts are taken in order, also by
  // dialogs that a dialog shows.
  void ScriptDialog(std::vector<DialogAction> actions);

  int Beeps() const;
  std::vector<ShownMessage> Messages() const;
  std::vector<std::string> Captions() const;
  std::vector<ShownMessage> Questions() const;
  std::vector<ShownFileDialog> FileDialogs() const;
  // The captions of the dialogs shown, in the order they were shown.
  std::vector<std::string> ShownDialogs() const;
  std::vector<ShownPlot> ShownPlots() const;

 private:
  std::optional<std::string> ShowFileDialog(bool save, const FileDialogOptions& options);

  mutable std::mutex mutex_;
  int beeps_ = 0;
  std::vector<ShownMessage> messages_;
  std::deque<Answer> answers_;
  std::vector<ShownMessage> questions_;
  std::deque<std::optional<std::string>> fileAnswers_;
  std::vector<ShownFileDialog> fileDialogs_;
  std::deque<std::vector<DialogAction>> dialogScripts_;
  std::vector<std::string> shownDialogs_;
  std::vector<ShownPlot> shownPlots_;
};

}  // namespace mirel::test
