#include "support/recording_operator.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "dialogs/dialog_model.h"

namespace mirel::test {

void RecordingOperator::Beep() {
  std::lock_guard<std::mutex> guard(mutex_);
  ++beeps_;
}

void RecordingOperator::MessageBox(const std::string& caption, const std::string& text) {
  std::lock_guard<std::mutex> guard(mutex_);
  messages_.push_back({caption, text});
}

Answer RecordingOperator::Question(const std::string& caption, const std::string& text) {
  std::lock_guard<std::mutex> guard(mutex_);
  questions_.push_back({caption, text});
  if (answers_.empty()) return Answer::kCancel;
  const Answer answer = answers_.front();
  answers_.pop_front();
  return answer;
}

void RecordingOperator::AnswerQuestion(Answer answer) {
  std::lock_guard<std::mutex> guard(mutex_);
  answers_.push_back(answer);
}

std::vector<ShownMessage> RecordingOperator::Questions() const {
  std::lock_guard<std::mutex> guard(mutex_);
  return questions_;
}

int RecordingOperator::Beeps() const {
  std::lock_guard<std::mutex> guard(mutex_);
  return beeps_;
}

std::vector<ShownMessage> RecordingOperator::Messages() const {
  std::lock_guard<std::mutex> guard(mutex_);
  return messages_;
}

std::vector<std::string> RecordingOperator::Captions() const {
  std::lock_guard<std::mutex> guard(mutex_);
  std::vector<std::string> captions;
  for (const auto& message : messages_) captions.push_back(message.caption);
  return captions;
}

}  // namespace mirel::test

namespace mirel::test {

std::optional<std::string> RecordingOperator::OpenFileDialog(const FileDialogOptions& options) {
  return ShowFileDialog(false, options);
}

std::optional<std::string> RecordingOperator::SaveFileDialog(const FileDialogOptions& options) {
  return ShowFileDialog(true, options);
}

void RecordingOperator::AnswerFileDialog(std::optional<std::string> answer) {
  std::lock_guard<std::mutex> guard(mutex_);
  fileAnswers_.push_back(std::move(answer));
}

std::vector<ShownFileDialog> RecordingOperator::FileDialogs() const {
  std::lock_guard<std::mutex> guard(mutex_);
  return fileDialogs_;
}

std::optional<std::string> RecordingOperator::ShowFileDialog(bool save,
                                                             const FileDialogOptions& options) {
  std::lock_guard<std::mutex> guard(mutex_);
  fileDialogs_.push_back({save, options});
  if (fileAnswers_.empty()) return std::nullopt;
  std::optional<std::string> answer = std::move(fileAnswers_.front());
  fileAnswers_.pop_front();
  return answer;
}

}  // namespace mirel::test

namespace mirel::test {
namespace {

template <typename Element>
Element* Target(DialogModel& dialog, const DialogAction& action) {
  auto* element = dialog.Find<Element>(action.element);
  if (element == nullptr) {
    ADD_FAILURE() << "\"" << dialog.Caption() << "\" has no such element: " << action.element;
  }
  return element;
}

void Perform(DialogModel& dialog, const DialogAction& action) {
  using Kind = DialogAction::Kind;
  switch (action.kind) {
    case Kind::Type:
      if (auto* combo = dialog.Find<ComboBox>(action.element)) {
        combo->Edit(action.text);
      } else if (auto* field = Target<Field>(dialog, action)) {
        field->Edit(action.text);
      }
      break;
    case Kind::Leave:
      if (auto* field = Target<Field>(dialog, action)) field->Leave();
      break;
    case Kind::Up:
      if (auto* field = Target<Field>(dialog, action)) field->Up();
      break;
    case Kind::Down:
      if (auto* field = Target<Field>(dialog, action)) field->Down();
      break;
    case Kind::Click:
      if (auto* box = dialog.Find<CheckBox>(action.element)) {
        box->Click();
      } else if (auto* button = Target<PushButton>(dialog, action)) {
        button->Click();
      }
      break;
    case Kind::Choose:
      if (auto* group = Target<RadioGroup>(dialog, action)) {
        const auto& items = group->Items();
        const auto item = std::find(items.begin(), items.end(), action.text);
        if (item == items.end()) {
          ADD_FAILURE() << action.element << " has no item " << action.text;
        } else {
          group->Click(static_cast<int>(item - items.begin()));
        }
      }
      break;
    case Kind::CloseWindow:
      dialog.Close();
      break;
  }
}

}  // namespace

void RecordingOperator::ScriptDialog(std::vector<DialogAction> actions) {
  std::lock_guard<std::mutex> guard(mutex_);
  dialogScripts_.push_back(std::move(actions));
}

std::vector<std::string> RecordingOperator::ShownDialogs() const {
  std::lock_guard<std::mutex> guard(mutex_);
  return shownDialogs_;
}

void RecordingOperator::ShowReReceptionPlot(float FormFiltr_N, const std::string& amplitudeFile,
                                            const std::string& groupDelayFile) {
  std::lock_guard<std::mutex> guard(mutex_);
  shownPlots_.push_back({FormFiltr_N, amplitudeFile, groupDelayFile});
}

std::vector<ShownPlot> RecordingOperator::ShownPlots() const {
  std::lock_guard<std::mutex> guard(mutex_);
  return shownPlots_;
}

// The lock is not held while the script runs: a dialog may beep or show another dialog.
void RecordingOperator::ShowModal(DialogModel& dialog) {
  std::vector<DialogAction> script;
  {
    std::lock_guard<std::mutex> guard(mutex_);
    shownDialogs_.push_back(dialog.Caption());
    if (!dialogScripts_.empty()) {
      script = std::move(dialogScripts_.front());
      dialogScripts_.pop_front();
    }
  }
  dialog.Activate();
  for (const DialogAction& action : script) {
    if (!dialog.Shown()) {
      ADD_FAILURE() << "\"" << dialog.Caption() << "\" closed before the action on "
                    << action.element;
      break;
    }
    Perform(dialog, action);
  }
  dialog.Close();
}

}  // namespace mirel::test
