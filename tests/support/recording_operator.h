// An operator that records every beep, message box and file dialog instead of showing them, and
// answers the file dialogs from a script.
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

class RecordingOperator final : public OperatorServices {
 public:
  void Beep() override;
  void MessageBox(const std::string& caption, const std::string& text) override;
  // Each dialog takes the next scripted answer; without one it is cancelled.
  std::optional<std::string> OpenFileDialog(const FileDialogOptions& options) override;
  std::optional<std::string> SaveFileDialog(const FileDialogOptions& options) override;

  // The answer of the next file dialog: a full file name, or nothing to cancel.
  void AnswerFileDialog(std::optional<std::string> answer);

  int Beeps() const;
  std::vector<ShownMessage> Messages() const;
  std::vector<std::string> Captions() const;
  std::vector<ShownFileDialog> FileDialogs() const;

 private:
  std::optional<std::string> ShowFileDialog(bool save, const FileDialogOptions& options);

  mutable std::mutex mutex_;
  int beeps_ = 0;
  std::vector<ShownMessage> messages_;
  std::deque<std::optional<std::string>> fileAnswers_;
  std::vector<ShownFileDialog> fileDialogs_;
};

}  // namespace mirel::test
