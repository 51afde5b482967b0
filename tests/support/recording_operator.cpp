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
