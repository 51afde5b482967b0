// `TCWarn`: the warning that a test point or an operating mode cannot be chosen now.
//
// Thread safety: user-interface thread only.
#pragma once

#include "dialogs/dialog_model.h"

namespace mirel {

class TCWarn final : public DialogModel {
 public:
  explicit TCWarn(OperatorServices& operatorServices);
};

}  // namespace mirel
