// The direct relay control `TCRel` and its confirmation box `TQuest`.
//
// Thread safety: user-interface thread only.
#pragma once

#include <cstdint>

#include "dialogs/dialog_model.h"

namespace mirel {

// "Да" sets confirmed, "Нет" clears it; closing by the title bar changes nothing.
class TQuest final : public DialogModel {
 public:
  TQuest(OperatorServices& operatorServices, bool& confirmed);

 private:
  void Answer(bool yes);

  bool& confirmed_;
};

// Edits the relay codes of both channels, A's and B's, in hexadecimal. "OK" with a changed code
// asks TQuest before it closes; the title bar closes without asking.
class TCRel final : public DialogModel {
 public:
  TCRel(OperatorServices& operatorServices, int16_t (&codes)[2], TQuest& quest);

 private:
  void FormActivate() override;
  void Confirm();

  int16_t (&codes_)[2];
  TQuest& quest_;
  Field* boxes_[2] = {};
  int16_t initialCodes_[2] = {};
};

}  // namespace mirel
