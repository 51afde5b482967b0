// `TCSetHybParm`: the hybrid balance code of one channel in WorkSettings.
//
// Thread safety: user-interface thread only.
#pragma once

#include "dialogs/parameter_dialog.h"

namespace mirel {

class TCSetHybParm final : public ParameterDialog {
 public:
  TCSetHybParm(OperatorServices& operatorServices, DialogFlags& flags, ChannelSettings& work);
};

}  // namespace mirel
