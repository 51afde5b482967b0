// `TCWarn`: the warning that a test point or an operating mode cannot be chosen now.
//
// Thread safety: user-interface thread only.
#pragma once

#include "dialogs/dialog_model.h"

namespace mirel {

// What TCWarn says.
inline constexpr const char* kControlModeWarning =
    "Подключение заданных контрольных точек в данном режиме, а равно и переключение из режима в "
    "режим в процессе контроля узлов НЕВОЗМОЖНО!";

class TCWarn final : public DialogModel {
 public:
  explicit TCWarn(OperatorServices& operatorServices);
};

}  // namespace mirel
