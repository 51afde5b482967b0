#include "support/recording_operator.h"

namespace mirel::test {

void RecordingOperator::Beep() {
  std::lock_guard<std::mutex> guard(mutex_);
  ++beeps_;
}

void RecordingOperator::MessageBox(const std::string& caption, const std::string& text) {
  std::lock_guard<std::mutex> guard(mutex_);
  messages_.push_back({caption, text});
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
