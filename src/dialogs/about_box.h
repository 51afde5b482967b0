// `TAboutBox`: the product, the program's version, and the identification data of both modules
// (ModuleInfo), read afresh at every activation.
//
// Thread safety: user-interface thread only; ModuleInfo is not written while it is shown (only
// the identification at start-up writes it).
#pragma once

#include "dialogs/dialog_model.h"
#include "link/module_link.h"

namespace mirel {

class TAboutBox final : public DialogModel {
 public:
  TAboutBox(OperatorServices& operatorServices, const ModuleInfoBlock (&moduleInfo)[2]);

 private:
  void FormActivate() override;

  const ModuleInfoBlock (&moduleInfo_)[2];
  // Per channel: hardware code, serial number, calibration date, firmware version, modification
  // date.
  TextLabel* values_[2][5] = {};
};

}  // namespace mirel
