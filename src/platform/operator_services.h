// What the core asks of the operator's desktop: the system beep and modal message boxes.
//
// Thread safety: may be called from any thread; the GUI implementation hands the call to the
// user-interface thread.
#pragma once

#include <string>

namespace mirel {

class OperatorServices {
 public:
  virtual ~OperatorServices() = default;
  virtual void Beep() = 0;
  // A modal warning box with an OK button and no owner window.
  virtual void MessageBox(const std::string& caption, const std::string& text) = 0;
};

}  // namespace mirel
