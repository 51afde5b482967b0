// The control menus: the point items, "Режим контроля выключен" and "Нестандартное подключение".
#include "mainwindow/tform1.h"

namespace mirel {

void TForm1::ControlPointClick(const ControlPoint& point) {
  if (Actions.ConnectTestPoint(point).kind == ActionResult::Kind::kRefused) {
    services_.link.operatorServices.ShowModal(Dialogs->CWarn);
  }
}

void TForm1::ManClick() {
  Actions.ControlOff();
  // A restore that failed leaves the connection in force.
  if (ControlState.Active) return;
  for (int channel = 0; channel < 2; ++channel) {
    Dialogs->RelayCodes[channel] = Records.CurrentSettings[channel].RelayCode;
  }
  Dialogs->RelayConfirmed = false;
  services_.link.operatorServices.ShowModal(Dialogs->CRel);
  if (!Closing() && Dialogs->RelayConfirmed) {
    Actions.ControlRelaysDirectly(Dialogs->RelayCodes[0], Dialogs->RelayCodes[1]);
  }
}

}  // namespace mirel
