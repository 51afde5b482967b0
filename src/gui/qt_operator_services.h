// The operator's desktop on Qt: the system beep and modal warning boxes.
//
// Thread safety: may be called from any thread. On the user-interface thread a box is modal and
// the call returns after it was closed; from another thread the call is queued for the
// user-interface thread and returns at once, so a caller holding a lock never waits for it.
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
