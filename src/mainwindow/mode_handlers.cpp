// The operating-mode menu, and the menu items " &О продукте " and " В&ыход ".
#include "mainwindow/operating_modes.h"
#include "mainwindow/tform1.h"

namespace mirel {

void TForm1::EnterMode(mirel::OperatingMode mode) {
  if (mode == OperatingMode) return;
  if (ControlState.Active) {
    services_.link.operatorServices.ShowModal(Dialogs->CWarn);
    return;
  }
  SettingsContext context = Context();
  // Only PSTN powers the exchange's lines.
  if (OperatingMode == OperatingMode::PSTN) TakeStationOffLines(context);
  OperatingMode = mode;
  Form.ShowModePanel(mode);
  context.Write(ModeProtocolLine(mode));
  ApplyModeSettings(context, Form.CurrentPanel(), mode);
}

void TForm1::About1Click() { services_.link.operatorServices.ShowModal(Dialogs->AboutBox); }

}  // namespace mirel
