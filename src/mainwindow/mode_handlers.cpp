// The operating-mode menu, and the menu items " &О продукте " and " В&ыход ".
#include "mainwindow/tform1.h"

namespace mirel {

void TForm1::ModeClick(mirel::OperatingMode mode) {
  if (Actions.EnterMode(mode).kind == ActionResult::Kind::kRefused) {
    services_.link.operatorServices.ShowModal(Dialogs->CWarn);
  }
}

void TForm1::About1Click() { services_.link.operatorServices.ShowModal(Dialogs->AboutBox); }

}  // namespace mirel
