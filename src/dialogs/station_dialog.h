// `TCSetPhstParm`: one subscriber's exchange settings in WorkSettings — ringing, the DC feed of the
// line with the ringing voltage that goes with it, the three exchange tones and the telephone
// number.
//
// Thread safety: user-interface thread only.
#pragma once

#include "dialogs/parameter_dialog.h"

namespace mirel {

class TCSetPhstParm final : public ParameterDialog {
 public:
  TCSetPhstParm(OperatorServices& operatorServices, DialogFlags& flags, ChannelSettings& work);

 private:
  void FillOthers() override;

  CheckBox* inversion_ = nullptr;
};

// The ringing voltage the module gives with a feed voltage, as the value label shows it.
float RingingVoltage(float feed_V);

}  // namespace mirel
