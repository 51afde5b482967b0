// The operator's desktop on Qt: the system beep and modal warning boxes.
//
// Thread safety: may be called from any thread; calls from other threads are handed to the
// user-interface thread through the dispatcher and return after the box was closed.
#pragma once

#include <string>

#include "platform/operator_services.h"
#include "platform/ui_dispatcher.h"

namespace mirel {

class QtOperatorServices final : public OperatorServices {
 public:
  explicit QtOperatorServices(UiDispatcher& dispatcher) : dispatcher_(dispatcher) {}

  void Beep() override;
  void MessageBox(const std::string& caption, const std::string& text) override;

 private:
  UiDispatcher& dispatcher_;
};

}  // namespace mirel
