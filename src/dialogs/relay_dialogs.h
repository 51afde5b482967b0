// The direct relay control `TCRel` and its confirmation box `TQuest`.
//
// Thread safety: user-interface thread only.
#pragma once

#include <cstdint>

#include "dialogs/dialog_model.h"
#include "mainwindow/control_state.h"

namespace mirel {

// "Да" turns control mode on (ControlState.Active), "Нет" off; closing by the title bar changes
// nothing.
class TQuest final : public DialogModel {
 public:
  TQuest(OperatorServices& operatorServices, ControlState& control);

 private:
  void Answer(bool yes);

  ControlState& control_;
};

// Edits the relay codes of both channels (ControlState.SavedRelayCode) in hexadecimal. "OK" with
// a changed code asks TQuest before it closes; the title bar closes without asking.
class TCRel final : public DialogModel {
 public:
  TCRel(OperatorServices& operatorServices, ControlState& control, TQuest& quest);

 private:
  void FormActivate() override;
  void Confirm();

  ControlState& control_;
  TQuest& quest_;
  Field* boxes_[2] = {};
  int16_t initialCodes_[2] = {};
};

}  // namespace mirel
