#include "remote/scpi_status.h"

namespace mirel::remote {

std::string QuotedString(std::string_view text) {
  std::string quoted = "\"";
  for (const char c : text) {
    quoted.push_back(c);
    if (c == '"') quoted.push_back('"');
  }
  quoted.push_back('"');
  return quoted;
}

std::string ErrorResponse(ScpiError error, std::string_view detail) {
  std::string text(ErrorText(error));
  if (!detail.empty()) text += ";" + std::string(detail);
  return std::to_string(static_cast<int>(error)) + "," + QuotedString(text);
}

void ScpiStatus::Raise(ScpiError error, std::string_view detail) {
  SetEvents(EventStatusBit(error));
  if (errors_.size() < kErrorQueueCapacity) {
    errors_.push_back(ErrorResponse(error, detail));
  } else {
    errors_.back() = ErrorResponse(ScpiError::kQueueOverflow);
  }
}

std::string ScpiStatus::NextError() {
  if (errors_.empty()) return ErrorResponse(ScpiError::kNoError);
  std::string next = std::move(errors_.front());
  errors_.pop_front();
  return next;
}

std::string ScpiStatus::AllErrors() {
  if (errors_.empty()) return ErrorResponse(ScpiError::kNoError);
  std::string all;
  for (const std::string& error : errors_) all += (all.empty() ? "" : ",") + error;
  errors_.clear();
  return all;
}

uint8_t ScpiStatus::TakeEventStatus() {
  const uint8_t status = eventStatus_;
  eventStatus_ = 0;
  return status;
}

uint8_t ScpiStatus::StatusByte(bool messageAvailable) const {
  uint8_t byte = 0;
  if (!errors_.empty()) byte |= kErrorQueueSummary;
  if (questionable_.Summary()) byte |= kQuestionableSummary;
  if (messageAvailable) byte |= kMessageAvailable;
  if ((eventStatus_ & eventStatusEnable_) != 0) byte |= kEventStatusSummary;
  if (operation_.Summary()) byte |= kOperationSummary;
  if ((byte & serviceRequestEnable_) != 0) byte |= kMasterSummary;
  return byte;
}

void ScpiStatus::Clear() {
  errors_.clear();
  eventStatus_ = 0;
  operation_.ClearEvents();
  questionable_.ClearEvents();
}

void ScpiStatus::Preset() {
  operation_.Preset();
  questionable_.Preset();
}

}  // namespace mirel::remote
