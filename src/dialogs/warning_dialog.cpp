#include "dialogs/warning_dialog.h"

namespace mirel {

TCWarn::TCWarn(OperatorServices& operatorServices)
    : DialogModel(
          operatorServices,
          {.caption = " ", .clientWidth = 397, .clientHeight = 183, .desktopBackground = true}) {
  AddPanel(0, "Body").Add<TextLabel>(
      "Warning", kControlModeWarning,
      TextLabel::Look{
          .color = kYellow, .bold = true, .fontPixelSize = 19, .centred = true, .wordWrap = true});
  AddButton("OK", [this] { Close(); });
}

}  // namespace mirel
