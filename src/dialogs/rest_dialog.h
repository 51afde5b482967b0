// `TCSetRestParm`: the input attenuator У1, the output attenuator У2 and the subscriber-line
// length of one channel in WorkSettings.
//
// Thread safety: user-interface thread only.
#pragma once

#include "dialogs/parameter_dialog.h"

namespace mirel {

class TCSetRestParm final : public ParameterDialog {
 public:
  TCSetRestParm(OperatorServices& operatorServices, DialogFlags& flags, ChannelSettings& work);

  // The line choice stays readable after the dialog closed: true when its first item, the line
  // simulator switched out ("0 км (выключена)"), is selected.
  bool LineSwitchedOut() const { return lineLength_->Selected() == 0; }

 private:
  void FillOthers() override;

  RadioGroup* lineLength_ = nullptr;
};

}  // namespace mirel
