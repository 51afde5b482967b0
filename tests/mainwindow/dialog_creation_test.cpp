// The dialogs belong to the main window: created once after it, working on its records and the
// modules' identification blocks.
#include <gtest/gtest.h>

#include <algorithm>

#include "mainwindow/tform1.h"
#include "pelta_module.h"
#include "support/recording_operator.h"
#include "support/rig.h"

namespace mirel {
namespace {

using test::Act;

class DialogCreationTest : public ::testing::Test {
 protected:
  test::Rig rig{{.folder = test::RigFolder::kFresh, .start = test::RigStart::kWindow}};
  test::RecordingOperator& operatorServices = rig.operatorServices;
  TForm1& window = *rig.window;
};

TEST_F(DialogCreationTest, ControlModeStartsOffWithNothingSaved) {
  const ControlState& control = window.ControlState;
  EXPECT_FALSE(control.Active);
  EXPECT_EQ(control.Side, 0);
  EXPECT_EQ(control.SavedRelayCode[0] | control.SavedRelayCode[1], 0);
  for (int channel = 0; channel < 2; ++channel) {
    EXPECT_FALSE(control.DcSaved[channel] || control.OutAttSaved[channel] ||
                 control.LineSaved[channel] || control.NumberAssigned[channel]);
  }
  // No point is marked, which no empty label of a panel matches.
  EXPECT_EQ(control.MarkBlue, "None");
  EXPECT_EQ(control.MarkRed, "None");
  EXPECT_EQ(window.Dialogs, nullptr);
}

TEST_F(DialogCreationTest, DialogsWorkOnTheWindowsState) {
  window.CreateDialogs();
  ASSERT_NE(window.Dialogs, nullptr);
  Dialogs& dialogs = *window.Dialogs;

  window.Records.WorkSettings.Reflect_Code = 5;
  operatorServices.ScriptDialog({Act::Type("Reflect_Code", "7"), Act::Click("Установить")});
  operatorServices.ShowModal(dialogs.CSetHybParm);
  EXPECT_EQ(window.Records.WorkSettings.Reflect_Code, 7);
  EXPECT_TRUE(dialogs.Flags.ApplyRequested);
  EXPECT_FALSE(dialogs.Flags.CloseRequested);

  dialogs.RelayCodes[0] = 0x28;
  operatorServices.ScriptDialog({Act::Type("Edit1", "29"), Act::Click("OK")});
  operatorServices.ScriptDialog({Act::Click("Да")});
  operatorServices.ShowModal(dialogs.CRel);
  EXPECT_EQ(dialogs.RelayCodes[0], 0x29);
  EXPECT_TRUE(dialogs.RelayConfirmed);
  EXPECT_FALSE(window.ControlState.Active) << "only the handler turns control mode on";
}

// The about box reads the blocks as the modules send them.
TEST_F(DialogCreationTest, AboutBoxShowsTheIdentificationBlocks) {
  emu::ModuleIdentity b;
  b.SerialNumber = 40000;
  b.CalibratedDay = 5;
  b.CalibratedMonth = 3;
  b.CalibratedYear = 2000;
  for (int channel = 0; channel < 2; ++channel) {
    const std::vector<uint8_t> block =
        emu::IdentificationBlock(channel == 0 ? emu::ModuleIdentity{} : b);
    std::copy(block.begin(), block.end(), window.Link.ModuleInfo[channel].begin());
  }
  window.CreateDialogs();
  TAboutBox& about = window.Dialogs->AboutBox;
  operatorServices.ShowModal(about);
  auto label = [&](const char* name) { return about.Find<TextLabel>(name)->Text(); };
  EXPECT_EQ(label("Label21"), "259");  // 0x0103
  EXPECT_EQ(label("Label12"), "1207");
  EXPECT_EQ(label("Label13"), "40000");
  EXPECT_EQ(label("Label14"), "131");
  EXPECT_EQ(label("Label16"), "15. 3.2021");
  EXPECT_EQ(label("Label18"), " 2. 4.2021");
  EXPECT_EQ(label("Label19"), " 5. 3.2000");
}

}  // namespace
}  // namespace mirel
