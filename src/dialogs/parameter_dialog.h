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
  DecimalField& AddDecimal(GroupBox& group, std::string name, std::string caption,
                           const Parameter& parameter) {
    return AddField<DecimalField>(group, std::move(name), std::move(caption), parameter, work_);
  }
  struct DecimalRow {
    const char* name;
    const char* caption;
    const Parameter& parameter;
  };
  void AddDecimals(GroupBox& group, std::initializer_list<DecimalRow> rows) {
    for (const DecimalRow& row : rows) AddDecimal(group, row.name, row.caption, row.parameter);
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
