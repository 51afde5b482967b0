// An operator that records every beep and message box instead of showing them.
#pragma once

#include <mutex>
#include <string>
#include <vector>

#include "platform/operator_services.h"

namespace mirel::test {

struct ShownMessage {
  std::string caption;
  std::string text;
};

class RecordingOperator final : public OperatorServices {
 public:
  void Beep() override;
  void MessageBox(const std::string& caption, const std::string& text) override;

  int Beeps() const;
  std::vector<ShownMessage> Messages() const;
  std::vector<std::string> Captions() const;

 private:
  mutable std::mutex mutex_;
  int beeps_ = 0;
  std::vector<ShownMessage> messages_;
};

}  // namespace mirel::test
