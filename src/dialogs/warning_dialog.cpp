#include "dialogs/warning_dialog.h"

namespace mirel {

TCWarn::TCWarn(OperatorServices& operatorServices)
    : DialogModel(
          operatorServices,
          {.caption = " ", .clientWidth = 397, .clientHeight = 183, .desktopBackground = true}) {
  AddPanel(0, "Body").Add<TextLabel>(
      "Warning",
      "Подключение заданных контрольных точек в данном режиме, а равно и "
      "переключение из режима в режим в процессе контроля узлов НЕВОЗМОЖНО!",
      TextLabel::Look{
          .color = kYellow, .bold = true, .fontPixelSize = 19, .centred = true, .wordWrap = true});
  AddButton("OK", [this] { Close(); });
}

}  // namespace mirel
