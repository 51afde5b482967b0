// What the dialog suites share: a recording operator that acts in the shown dialogs from a
// script, the working record, the request flags and the relay codes with their confirmation, in a
// fresh working folder.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "commands/channel_settings.h"
#include "dialogs/dialog_model.h"
#include "dialogs/parameter_dialog.h"
#include "support/recording_operator.h"
#include "support/temp_dir.h"

namespace mirel::test {

class DialogTest : public testing::Test {
 protected:
  // Shows the dialog modally with the operator acting as the script says.
  void Show(DialogModel& dialog, std::vector<DialogAction> script = {}) {
    operator_.ScriptDialog(std::move(script));
    operator_.ShowModal(dialog);
  }
  Field& FieldOf(DialogModel& dialog, const std::string& name) {
    Field* field = dialog.Find<Field>(name);
    if (field == nullptr) throw std::logic_error("no field " + name);
    return *field;
  }

  TempDir folder_;
  RecordingOperator operator_;
  ChannelSettings work_;
  DialogFlags flags_;
  int16_t relayCodes_[2] = {};
  bool confirmed_ = false;
};

}  // namespace mirel::test
