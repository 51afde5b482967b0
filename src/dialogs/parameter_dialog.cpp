#include "dialogs/parameter_dialog.h"

namespace mirel {

ParameterDialog::ParameterDialog(OperatorServices& operatorServices, DialogFlags& flags,
                                 ChannelSettings& work, Window window)
    : DialogModel(operatorServices, std::move(window)), flags_(flags), work_(work) {
  AddButton("Установить", [this] { Finish(true, false); });
  AddButton("Установить и закрыть", [this] { Finish(true, true); });
  AddButton("Закрыть", [this] { Finish(false, true); });
}

void ParameterDialog::Finish(bool apply, bool close) {
  flags_.ButtonPressed = true;
  flags_.ApplyRequested = apply;
  flags_.CloseRequested = close;
  Close();
}

void ParameterDialog::FormActivate() {
  flags_.ButtonPressed = false;
  for (Field* field : fields_) field->Load();
  FillOthers();
}

// Closed otherwise than by a button (the title bar): never applies, never shows again.
void ParameterDialog::FormClose() {
  if (flags_.ButtonPressed) return;
  flags_.ApplyRequested = false;
  flags_.CloseRequested = true;
}

}  // namespace mirel
