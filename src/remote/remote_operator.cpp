#include "remote/remote_operator.h"

#include <utility>

#include "dialogs/dialog_model.h"

namespace mirel::remote {

RemoteOperator::Command::Command(RemoteOperator& remote, std::vector<DialogAnswer> dialogs,
                                 std::optional<std::string> file)
    : remote_(remote), dialogs_(std::move(dialogs)), file_(std::move(file)) {
  remote_.command_ = this;
}

RemoteOperator::Command::~Command() { remote_.command_ = nullptr; }

std::optional<std::string> RemoteOperator::OpenFileDialog(const FileDialogOptions& options) {
  return ChooseFile(options, false);
}

std::optional<std::string> RemoteOperator::SaveFileDialog(const FileDialogOptions& options) {
  return ChooseFile(options, true);
}

std::optional<std::string> RemoteOperator::ChooseFile(const FileDialogOptions& options, bool save) {
  if (command_ == nullptr) {
    return save ? desk_.SaveFileDialog(options) : desk_.OpenFileDialog(options);
  }
  return std::exchange(command_->file_, std::nullopt);
}

void RemoteOperator::ShowModal(DialogModel& dialog) {
  if (command_ == nullptr) {
    desk_.ShowModal(dialog);
    return;
  }
  Command& command = *command_;
  dialog.Activate();
  if (command.next_ < command.dialogs_.size() &&
      command.dialogs_[command.next_].dialog == &dialog) {
    // Taken before it acts: the answer may show the next dialog.
    const DialogAnswer answer = std::move(command.dialogs_[command.next_++]);
    answer.act(dialog);
  } else {
    command.unanswered_.push_back(&dialog);
  }
  if (dialog.Shown()) dialog.Close();
}

}  // namespace mirel::remote
