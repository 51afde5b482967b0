// What every parameter dialog shares: it edits WorkSettings directly, has the three buttons
// "Установить", "Установить и закрыть" and "Закрыть", and leaves two request flags for its caller.
//
// Thread safety: user-interface thread only.
#pragma once

#include <initializer_list>
#include <string>
#include <vector>

#include "commands/channel_settings.h"
#include "commands/parameters.h"
#include "dialogs/dialog_model.h"
#include "dialogs/numeric_fields.h"

namespace mirel {

// Shared by all parameter dialogs. The caller reads ApplyRequested (apply WorkSettings) and
// CloseRequested (do not show the dialog again) after the dialog closed; ButtonPressed tells the
// close handler whether one of the three buttons closed the window.
struct DialogFlags {
  bool ButtonPressed = false;
  bool ApplyRequested = false;
  bool CloseRequested = false;
};

class ParameterDialog : public DialogModel {
 protected:
  ParameterDialog(OperatorServices& operatorServices, DialogFlags& flags, ChannelSettings& work,
                  Window window);

  ChannelSettings& Work() const { return work_; }
  // A field of the group, filled from WorkSettings at every activation in the order added.
  template <typename FieldKind, typename... Args>
  FieldKind& AddField(GroupBox& group, Args&&... args) {
    FieldKind& field = group.Add<FieldKind>(std::forward<Args>(args)...);
    fields_.push_back(&field);
    return field;
  }
  // The parameter's field, named after its key, with its caption.
  DecimalField& AddDecimal(GroupBox& group, const Parameter& parameter) {
    return AddField<DecimalField>(group, parameter, work_);
  }
  void AddDecimals(GroupBox& group, std::initializer_list<const Parameter*> parameters) {
    for (const Parameter* parameter : parameters) AddDecimal(group, *parameter);
  }

  // The rest of the dialog's activation, after its fields were filled.
  virtual void FillOthers() {}

 private:
  void FormActivate() final;
  void FormClose() final;
  void Finish(bool apply, bool close);

  DialogFlags& flags_;
  ChannelSettings& work_;
  std::vector<Field*> fields_;
};

}  // namespace mirel
