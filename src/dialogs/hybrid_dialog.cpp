#include "dialogs/hybrid_dialog.h"

namespace mirel {

TCSetHybParm::TCSetHybParm(OperatorServices& operatorServices, DialogFlags& flags,
                           ChannelSettings& work)
    : ParameterDialog(operatorServices, flags, work,
                      {.caption = "Установка параметров диф. системы",
                       .clientWidth = 432,
                       .clientHeight = 129}) {
  AddField<CodeField>(AddPanel(0, "Body"), parameters::kReflect_Code, work);
}

}  // namespace mirel
