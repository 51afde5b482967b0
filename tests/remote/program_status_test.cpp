// The status system and the number forms on the program's own rows, against the main window's
// core with two emulated modules: the status byte, the QUEStionable registers and the self-test
// through a pulled cable and a power failure; the units, MIN/MAX/DEF and #H of the settings.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "mainwindow/exit_codes.h"
#include "support/remote_window.h"
#include "support/temp_dir.h"
#include "support/working_configuration.h"

namespace mirel::remote {
namespace {

using Strings = std::vector<std::string>;

class ProgramStatusTest : public ::testing::Test {
 protected:
  std::string Run(const std::string& line) { return rig->Run(line); }
  void Configure(const char* mode) {
    test::WriteFileBytes("mirel.ini", test::WorkingConfiguration(mode));
    rig->Configure("mirel.ini");
  }
  // The module of the channel reports its loss as its watcher would (port n is COMn).
  void Lose(int channel) { rig->window->DeviceLost(channel + 1); }

  test::TempDir folder;
  std::unique_ptr<test::RemoteWindow> rig = std::make_unique<test::RemoteWindow>();
};

TEST_F(ProgramStatusTest, APulledCableIsQuestionableAndFailsTheSelfTest) {
  EXPECT_EQ(Run("*STB?;*TST?;:STAT:QUES:COND?"), "0;0;0");
  EXPECT_EQ(Run("STAT:QUES:ENAB 1536;*SRE 8"), "-");  // both modules' losses, the summary

  rig->module[1].UnplugCable();
  EXPECT_EQ(Run("*TST?;:STAT:QUES:COND?"), "2;0");  // silent before its watcher reports the loss
  Lose(1);
  EXPECT_EQ(Run("*STB?;:STAT:QUES:COND?;*TST?"), "72;1024;2");
  EXPECT_EQ(Run("STAT:QUES?;:STAT:QUES?"), "1024;0");
  EXPECT_EQ(Run("*STB?"), "0");

  rig->module[0].UnplugCable();
  Lose(0);
  EXPECT_EQ(Run("STAT:QUES:COND?;:STAT:QUES?;*TST?"), "1536;512;3");
  EXPECT_TRUE(rig->exitCodes.empty());
}

TEST_F(ProgramStatusTest, APowerFailureIsQuestionableBeforeTheProgramEnds) {
  EXPECT_EQ(Run("STAT:QUES:ENAB 2048;*SRE 8"), "-");
  rig->module[0].FailPower();
  Lose(0);
  EXPECT_EQ(rig->exitCodes, std::vector<int>{kExitPowerFailure});
  EXPECT_EQ(Run("*STB?;:STAT:QUES:COND?;:STAT:QUES?;*TST?"), "72;2048;2048;3");
}

// Set by the remote's actions and the desk's alike; an action with nothing to send leaves it.
TEST_F(ProgramStatusTest, AFailedModuleCommandIsQuestionableUntilAnActionsCommandsAllGoOut) {
  Configure("PSTN");
  EXPECT_EQ(Run("STAT:QUES:ENAB 4096;*SRE 8"), "-");
  SharedInt16& presentB = rig->window->Records.CurrentSettings[1].ModulePresent;
  presentB = 0;
  EXPECT_EQ(Run("CHAN2:HYBR 5"), "-");
  EXPECT_EQ(rig->Errors().size(), 1u);
  EXPECT_EQ(Run("*STB?;:STAT:QUES:COND?"), "72;4096");
  presentB = 1;
  EXPECT_EQ(Run("CHAN2:HYBR 5;:CHAN2:IMP:APPL;:STAT:QUES:COND?"), "4096")
      << "the record holds the code meant to be in force: nothing to send";
  EXPECT_EQ(Run("CHAN2:HYBR 6;:STAT:QUES:COND?;:STAT:QUES?"), "0;4096");
  EXPECT_EQ(Run("*STB?"), "0");

  SharedInt16& presentA = rig->window->Records.CurrentSettings[0].ModulePresent;
  presentA = 0;
  rig->window->Form.ModeMenuItem(OperatingMode::VF2).Click();
  EXPECT_EQ(Run("STAT:QUES:COND?;:STAT:QUES?"), "4096;4096");
  presentA = 1;
  rig->window->Form.ModeMenuItem(OperatingMode::VF4).Click();
  EXPECT_EQ(Run("STAT:QUES:COND?;:STAT:QUES?"), "0;0");
  EXPECT_EQ(rig->Errors(), Strings{});
}

TEST_F(ProgramStatusTest, SettingsTakeTheUnitOfTheirKey) {
  Configure("PSTN");
  for (const char* line :
       {"CHAN1:IMP:ATT 20 DB;ATT:DRIF:RISE 2 DB/S;:CHAN1:IMP:NOIS -40 DBM;JITT 10 DEG",
        "CHAN1:IMP:NONL 1 PCT;DEL 500 MS;FREQ:OFFS -1 KHZ",
        "CHAN1:STAT:FEED -48 V;RING:DUR 1500 MS", "CHAN1:ATT:INP 1.5 DB;:CHAN1:LINE 500 M"}) {
    EXPECT_EQ(Run(line), "-") << line;
  }
  EXPECT_EQ(rig->Errors(), Strings{});
  EXPECT_EQ(Run("CHAN1:IMP:APPL;DEL?;FREQ:OFFS?;:CHAN1:ATT:APPL;:CHAN1:LINE?"), "0.5;-1000;0.5");
  EXPECT_EQ(Run("CHAN1:IMP:ATT 20 HZ"), "-");
  EXPECT_EQ(Run("CHAN1:IMP:SECT 3 PCT"), "-");
  EXPECT_EQ(Run("CHAN1:HYBR 5 V"), "-");
  EXPECT_EQ(rig->Errors(), (Strings{"-138,\"Suffix not allowed;parameter 1\"",
                                    "-138,\"Suffix not allowed;parameter 1\"",
                                    "-138,\"Suffix not allowed;parameter 1\""}));
}

TEST_F(ProgramStatusTest, SettingsAnswerTheirRangeAndTakeItsNames) {
  Configure("PSTN");
  EXPECT_EQ(Run("CHAN1:IMP:DEL? MIN;DEL? MAX;DEL? DEF"), "0.016;1.015;0.016");
  EXPECT_EQ(Run("CHAN2:STAT:FEED? MIN;FEED? MAX;FEED? DEF"), "-80;80;12");
  EXPECT_EQ(Run("CHAN1:IMP:HARM:FREQ? DEF;:CHAN1:LINE? MAX;:CHAN1:HYBR? MAX"), "40;16;127");
  EXPECT_EQ(Run("CHAN2:STAT:FEED DEF;APPL;FEED?"), "12");
  EXPECT_EQ(Run("CHAN1:HYBR #H7F;HYBR?"), "127");
  EXPECT_EQ(Run("CHAN1:IMP:ATT MAX;NOIS:STAT 1;:CHAN1:IMP:APPL;ATT?;NOIS:STAT?"), "60;1");
  EXPECT_EQ(rig->Errors(), Strings{});
}

}  // namespace
}  // namespace mirel::remote
