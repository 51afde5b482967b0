// The channel settings as remote commands: every setting set, applied and read back; the header
// forms; the values refused and the errors they raise, which leave the modules untouched; the
// modes whose panel lacks a block; a module command that fails.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "support/remote_window.h"
#include "support/temp_dir.h"

namespace mirel::test {
namespace {

using Strings = std::vector<std::string>;

class SettingRowsTest : public ::testing::Test {
 protected:
  // Starts in mode from the working configuration, with the characteristic files.
  void Start(const char* mode) { rig = StartedRemoteWindow(mode); }

  TempDir folder;
  std::unique_ptr<RemoteWindow> rig;
};

struct SettingCase {
  const char* header;  // with its channel
  const char* value;
  const char* group;   // the node whose APPLy applies it; nullptr: applied at once
  const char* answer;  // the query's answer afterwards
};

std::ostream& operator<<(std::ostream& out, const SettingCase& c) {
  return out << c.header << " " << c.value;
}

// Every setting, with a value the module keeps unchanged (so the answer is the value sent) unless
// the answer says otherwise.
const SettingCase kSettingCases[] = {
    {"CHAN1:IMP:ATT", "20", "IMP", "20"},
    {"CHAN1:IMP:ATT:HIT", "3", "IMP", "3"},
    {"CHAN1:IMP:ATT:HIT:DUR", "0.5", "IMP", "0.5"},
    {"CHAN1:IMP:ATT:HIT:PER", "2", "IMP", "2"},
    {"CHAN1:IMP:ATT:DRIF", "6", "IMP", "6"},
    {"CHAN1:IMP:ATT:DRIF:RISE", "10", "IMP", "10"},
    {"CHAN1:IMP:ATT:DRIF:FALL", "5", "IMP", "5"},
    {"CHAN1:IMP:NOIS:STAT", "OFF", "IMP", "0"},
    {"CHAN1:IMP:NOIS", "-40", "IMP", "-40"},
    {"CHAN1:IMP:NOIS:BURS", "-30", "IMP", "-30"},
    {"CHAN1:IMP:NOIS:BURS:DUR", "0.2", "IMP", "0.2"},
    {"CHAN1:IMP:NOIS:BURS:PER", "1", "IMP", "1"},
    {"CHAN2:IMP:HARM:STAT", "ON", "IMP", "1"},
    {"CHAN2:IMP:HARM", "-35", "IMP", "-35"},
    {"CHAN2:IMP:HARM:FREQ", "1000", "IMP", "1000"},
    {"CHAN2:IMP:HARM:BURS", "-20", "IMP", "-20"},
    {"CHAN2:IMP:HARM:BURS:DUR", "0.1", "IMP", "0.1"},
    {"CHAN2:IMP:HARM:BURS:PER", "1", "IMP", "1"},
    {"CHAN2:IMP:PULS:STAT", "1", "IMP", "1"},
    {"CHAN2:IMP:PULS", "-10", "IMP", "-10"},
    {"CHAN2:IMP:PULS:FREQ", "50", "IMP", "50"},
    {"CHAN2:IMP:PULS:BURS", "0", "IMP", "0"},
    {"CHAN2:IMP:PULS:BURS:DUR", "0.01", "IMP", "0.01"},
    {"CHAN2:IMP:PULS:BURS:PER", "0.5", "IMP", "0.5"},
    {"CHAN1:IMP:JITT", "10", "IMP", "10"},
    {"CHAN1:IMP:JITT:FREQ", "50", "IMP", "50"},
    {"CHAN1:IMP:PHAS:HIT", "20", "IMP", "20"},
    {"CHAN1:IMP:PHAS:HIT:PER", "3", "IMP", "3"},
    {"CHAN1:IMP:FREQ:OFFS", "-15", "IMP", "-15"},
    {"CHAN1:IMP:NONL", "2", "IMP", "2"},
    {"CHAN1:IMP:DEL", "0.016", "IMP", "0.016"},  // the lower bound, a float
    {"CHAN1:IMP:DEL", "1.015", "IMP", "1.015"},
    {"CHAN2:IMP:SECT", "4", "IMP", "4"},
    {"CHAN2:IMP:SECT:FIL", "'flat.cma','flat.cmd'", "IMP", "\"flat.cma\",\"flat.cmd\""},
    {"CHAN2:ATT:INP", "4.5", "ATT", "4.5"},
    {"CHAN2:ATT:INP", "4", "ATT", "4.5"},  // the attenuator's 1.5 dB grid
    {"CHAN2:ATT:OUTP", "10", "ATT", "10"},
    {"CHAN2:LINE", "0.5", "LINE", "0.5"},
    {"CHAN1:HYBR", "100", nullptr, "100"},
    {"CHAN2:HYBR", "0", nullptr, "0"},
    {"CHAN1:STAT:RING:FREQ", "30", "STAT", "30"},
    {"CHAN1:STAT:RING:HARM", "3", "STAT", "3"},
    {"CHAN1:STAT:RING:DUR", "2", "STAT", "2"},
    {"CHAN1:STAT:RING:PER", "6", "STAT", "6"},
    {"CHAN1:STAT:FEED", "-48", "STAT", "-48"},
    {"CHAN1:STAT:FEED", "10", "STAT", "10"},  // the edge of the gap
    {"CHAN1:STAT:FEED:INV", "ON", "STAT", "1"},
    {"CHAN2:STAT:DIAL:FREQ", "440", "STAT", "440"},
    {"CHAN2:STAT:DIAL:LEV", "-20", "STAT", "-20"},
    {"CHAN2:STAT:DIAL:HARM", "2", "STAT", "2"},
    {"CHAN2:STAT:ANSW:FREQ", "400", "STAT", "400"},
    {"CHAN2:STAT:ANSW:LEV", "-15", "STAT", "-15"},
    {"CHAN2:STAT:ANSW:HARM", "1", "STAT", "1"},
    {"CHAN2:STAT:ANSW:DUR", "20", "STAT", "20"},
    {"CHAN2:STAT:BUSY:FREQ", "450", "STAT", "450"},
    {"CHAN2:STAT:BUSY:LEV", "-12", "STAT", "-12"},
    {"CHAN2:STAT:BUSY:HARM", "3", "STAT", "3"},
    {"CHAN2:STAT:BUSY:DUR", "0.5", "STAT", "0.5"},
    {"CHAN2:STAT:BUSY:PER", "1", "STAT", "1"},
    {"CHAN2:STAT:NUMB", "'12#*ABCD'", "STAT", "\"12#*ABCD\""},
    {"CHAN2:STAT:NUMB", "''", "STAT", "\"\""},
};

class EverySettingTest : public SettingRowsTest,
                         public ::testing::WithParamInterface<SettingCase> {};

TEST_P(EverySettingTest, IsAppliedByItsGroupAndReadBack) {
  const SettingCase& c = GetParam();
  Start("PSTN");
  const std::string channel(c.header, 5);
  std::string line = std::string(c.header) + " " + c.value;
  if (c.group != nullptr) line += ";:" + channel + ":" + c.group + ":APPL";
  EXPECT_EQ(rig->Run(line), "-");
  EXPECT_EQ(rig->Errors(), Strings{});
  EXPECT_EQ(rig->Run(std::string(c.header) + "?"), c.answer);
}

INSTANTIATE_TEST_SUITE_P(Rows, EverySettingTest, ::testing::ValuesIn(kSettingCases));

TEST_F(SettingRowsTest, SettingsWaitForTheirGroupsApplyAndGoOutOnce) {
  Start("PSTN");
  EXPECT_EQ(rig->Run("CHAN1:IMP:ATT 20;ATT:HIT 3;:CHAN1:ATT:INP 3;OUTP 6;:CHAN1:LINE 4"), "-");
  EXPECT_TRUE(rig->ModulesTookNothing());
  EXPECT_EQ(rig->Run("CHAN1:IMP:ATT?;:CHAN1:ATT:INP?;:CHAN1:LINE?"), "6;0;2")
      << "a query answers the values in force";

  EXPECT_EQ(rig->Run("CHAN1:IMP:APPL"), "-");
  const auto attenuations = [this] {
    int count = 0;
    for (const emu::CommandRecord& command : rig->module[0].Commands()) count += command.code == 4;
    return count;
  };
  EXPECT_EQ(attenuations(), 1);
  EXPECT_EQ(rig->Run("CHAN1:IMP:ATT?;:CHAN1:ATT:INP?;:CHAN1:LINE?"), "20;0;2");
  EXPECT_EQ(rig->Run("CHAN1:LINE:APPL;:CHAN1:IMP:APPL"), "-");
  EXPECT_EQ(attenuations(), 1) << "an apply takes its collected settings away";
  EXPECT_EQ(rig->Run("CHAN1:IMP:ATT?;:CHAN1:ATT:INP?;OUTP?;:CHAN1:LINE?"), "20;3;6;4");
  EXPECT_EQ(rig->Errors(), Strings{});
}

TEST_F(SettingRowsTest, HeadersTakeEveryForm) {
  Start("PSTN");
  EXPECT_EQ(rig->Run("channel1:impairments:attenuation:level 12;:Chan:Imp:Nois:Burs:Lev -33;"
                     ":CHANNEL1:IMPAIRMENTS:APPLY"),
            "-");
  EXPECT_EQ(rig->Run("CHAN1:IMP:ATTENUATION:LEV?;:CHAN:IMPAIRMENTS:NOISE:BURST?"), "12;-33");
  EXPECT_EQ(rig->Run("chan2:line:length 8;:chan2:attenuator:apply;:chan2:line?"), "8");
  EXPECT_EQ(rig->Run("CHAN2:HYBRID:CODE 7;CODE?;:CHAN2:STATION:FEED:VOLTAGE?"), "7;-60");
  EXPECT_EQ(rig->Errors(), Strings{});
}

TEST_F(SettingRowsTest, TheTonesASubscriberHearsAreKeptWithTheOtherChannel) {
  Start("PSTN");
  EXPECT_EQ(rig->Run("CHAN1:STAT:BUSY:FREQ 450;:CHAN1:STAT:APPL"), "-");
  EXPECT_EQ(rig->window->Records.CurrentSettings[1].BUSY_Hz, 450);
  EXPECT_EQ(rig->window->Records.CurrentSettings[0].BUSY_Hz, 425);
  EXPECT_EQ(rig->Run("CHAN1:STAT:BUSY:FREQ?;:CHAN2:STAT:BUSY:FREQ?"), "450;425");
}

struct RefusedCase {
  const char* line;
  const char* error;
};

std::ostream& operator<<(std::ostream& out, const RefusedCase& c) { return out << c.line; }

const RefusedCase kRefusedCases[] = {
    {"CHAN1:IMP:ATT 60.01", "-222,\"Data out of range;parameter 1\""},
    {"CHAN1:IMP:ATT -6.1", "-222,\"Data out of range;parameter 1\""},
    {"CHAN1:IMP:DEL 0.0159", "-222,\"Data out of range;parameter 1\""},
    {"CHAN1:IMP:SECT 12.5", "-222,\"Data out of range;parameter 1\""},
    {"CHAN2:ATT:INP -9", "-222,\"Data out of range;parameter 1\""},
    {"CHAN2:LINE 17", "-222,\"Data out of range;parameter 1\""},
    {"CHAN2:LINE 3",
     "-224,\"Illegal parameter value;parameter 1: a line length is 0, 0.5, 1, 2, 4, 6, 8, 10, "
     "12, 14 or 16 km\""},
    {"CHAN1:HYBR 128", "-222,\"Data out of range;parameter 1\""},
    {"CHAN1:STAT:RING:HARM 5",
     "-224,\"Illegal parameter value;parameter 1: the ringing harmonic content is 2, 3, 4 or 6 "
     "%\""},
    {"CHAN1:STAT:RING:HARM 7", "-222,\"Data out of range;parameter 1\""},
    {"CHAN1:STAT:FEED 0",
     "-222,\"Data out of range;parameter 1: no feed voltage between -10 and 10 V\""},
    {"CHAN1:STAT:FEED -9.9",
     "-222,\"Data out of range;parameter 1: no feed voltage between -10 and 10 V\""},
    {"CHAN1:STAT:FEED 81", "-222,\"Data out of range;parameter 1\""},
    {"CHAN1:STAT:NUMB '12a'",
     "-224,\"Illegal parameter value;parameter 1: at most 30 of the characters 0-9 * # A B C "
     "D\""},
    {"CHAN1:STAT:NUMB '1234567890123456789012345678901'",
     "-224,\"Illegal parameter value;parameter 1: at most 30 of the characters 0-9 * # A B C "
     "D\""},
    {"CHAN1:IMP:SECT:FIL '../flat.cma','flat.cmd'",
     "-224,\"Illegal parameter value;parameter 1: a plain file name of the working folder "
     "ending in .cma, at most 39 characters\""},
    {"CHAN1:IMP:SECT:FIL 'flat.cma','/tmp/flat.cmd'",
     "-224,\"Illegal parameter value;parameter 2: a plain file name of the working folder "
     "ending in .cmd, at most 39 characters\""},
    {"CHAN1:IMP:SECT:FIL 'flat.cmd','flat.cma'",
     "-224,\"Illegal parameter value;parameter 1: a plain file name of the working folder "
     "ending in .cma, at most 39 characters\""},
    {"CHAN1:IMP:SECT:FIL 'a234567890123456789012345678901234567.cma','flat.cmd'",
     "-224,\"Illegal parameter value;parameter 1: a plain file name of the working folder "
     "ending in .cma, at most 39 characters\""},
    {"CHAN1:IMP:NOIS:STAT YES", "-224,\"Illegal parameter value;parameter 1\""},
    {"CHAN1:IMP:ATT ON", "-104,\"Data type error;parameter 1\""},
    {"CHAN1:STAT:NUMB 12", "-104,\"Data type error;parameter 1\""},
    {"CHAN1:IMP:ATT", "-109,\"Missing parameter;parameter 1 is missing\""},
    {"CHAN1:IMP:SECT:FIL 'flat.cma'", "-109,\"Missing parameter;parameter 2 is missing\""},
    {"CHAN1:IMP:ATT 1,2", "-108,\"Parameter not allowed;the command takes 1 parameter(s)\""},
    {"CHAN1:IMP:APPL 1", "-108,\"Parameter not allowed;the command takes 0 parameter(s)\""},
    {"CHAN3:IMP:ATT 1", "-114,\"Header suffix out of range\""},
    {"CHAN1:IMP:ATT:LEV:LEV 1", "-113,\"Undefined header\""},
    {"CHAN1:IMP:ATT? 1", "-108,\"Parameter not allowed;the command takes 0 parameter(s)\""},
};

class RefusedSettingTest : public SettingRowsTest,
                           public ::testing::WithParamInterface<RefusedCase> {};

// The line goes on to apply every group: a refused value ends it, so nothing is applied, and a
// later apply finds nothing collected.
TEST_P(RefusedSettingTest, RaisesItsErrorAndChangesNothing) {
  Start("PSTN");
  const std::string applyAll =
      ";:CHAN1:IMP:APPL;:CHAN1:ATT:APPL;:CHAN1:STAT:APPL;:CHAN2:IMP:APPL;:CHAN2:ATT:APPL;"
      ":CHAN2:STAT:APPL";
  EXPECT_EQ(rig->Run(GetParam().line + applyAll), "-");
  EXPECT_EQ(rig->Errors(), Strings{GetParam().error});
  EXPECT_EQ(rig->Run(applyAll.substr(2)), "-");
  EXPECT_EQ(rig->Errors(), Strings{});
  EXPECT_TRUE(rig->ModulesTookNothing());
  EXPECT_EQ(rig->NewLines(), Strings{});
}

INSTANTIATE_TEST_SUITE_P(Values, RefusedSettingTest, ::testing::ValuesIn(kRefusedCases));

TEST_F(SettingRowsTest, AModeWhosePanelLacksTheBlockRefusesAndKeepsTheCollectedSettings) {
  Start("LL4");
  EXPECT_EQ(rig->Run("CHAN1:IMP:ATT 20"), "-");
  EXPECT_EQ(rig->Run("CHAN1:IMP:APPL"), "-");
  EXPECT_EQ(rig->Run("CHAN1:HYBR 5"), "-");
  EXPECT_EQ(rig->Errors(),
            (Strings{"-221,\"Settings conflict;mode LL4 has no ТЧ block of channel A\"",
                     "-221,\"Settings conflict;mode LL4 has no ДФ block of channel A\""}));
  EXPECT_TRUE(rig->ModulesTookNothing());

  EXPECT_EQ(rig->Run("MODE VF24;:CHAN2:HYBR 5;:CHAN1:STAT:APPL"), "-");
  EXPECT_EQ(rig->Run("CHAN2:STAT:APPL"), "-");
  EXPECT_EQ(rig->Errors(),
            (Strings{"-221,\"Settings conflict;mode VF24 has no ДФ block of channel B\"",
                     "-221,\"Settings conflict;mode VF24 has no ТС block of channel B\""}));
  EXPECT_EQ(rig->Run("CHAN1:IMP:APPL;ATT?"), "20");
  EXPECT_EQ(rig->Errors(), Strings{});
}

TEST_F(SettingRowsTest, AFailedModuleCommandIsAnExecutionErrorWithTheAlarmLine) {
  Start("PSTN");
  rig->window->Records.CurrentSettings[1].ModulePresent = 0;
  EXPECT_EQ(rig->Run("CHAN2:HYBR 5;:CHAN2:HYBR?"), "-") << "the failed command ends the line";
  std::string alarm;
  for (const std::string& line : rig->NewLines())
    if (alarm.empty() && line.find("АВАРИЯ!") != std::string::npos) alarm = line;
  ASSERT_FALSE(alarm.empty());
  EXPECT_EQ(rig->Errors(), Strings{"-200,\"Execution error;" + alarm + "\""});
  EXPECT_EQ(rig->operatorServices.Beeps(), 1)
      << "the operator hears the alarm as after his own action";
}

// ---- Collected settings: the client's own, per line ----

// An apply in a failed line has gone out; what the line collected after it has not.
TEST_F(SettingRowsTest, AFailedLineDiscardsWhatItCollectedNotWhatEarlierLinesDid) {
  Start("PSTN");
  EXPECT_EQ(rig->Run("CHAN1:IMP:ATT 20"), "-");
  EXPECT_EQ(rig->Run("CHAN1:IMP:NOIS -40;:CHAN1:LINE 4;:CHAN1:IMP:ATT:HIT 99"), "-");
  EXPECT_EQ(rig->Run("CHAN1:IMP:JITT 10;APPL;NOIS -30;:CHAN1:LINE 2;:BOGUS"), "-");
  EXPECT_EQ(rig->Run("CHAN1:IMP:HARM -20;:CHAN1:IMP:HARM:FREQ 50;@"), "-");
  EXPECT_EQ(rig->Errors(),
            (Strings{"-222,\"Data out of range;parameter 1\"", "-113,\"Undefined header\"",
                     "-102,\"Syntax error;a header mnemonic must begin with a "
                     "letter (character 44)\""}));
  EXPECT_EQ(rig->Run("CHAN1:IMP:PEND?;:CHAN1:LINE:PEND?"), ";");
  EXPECT_EQ(rig->Run("CHAN1:IMP:ATT?;JITT?;NOIS?;HARM?;:CHAN1:LINE?"), "20;10;-50;-45;2")
      << "the apply took the first line's setting with its own";
}

TEST_F(SettingRowsTest, TwoClientsCollectApart) {
  Start("PSTN");
  remote::ScpiSession other(*rig->table, rig->deviceStatus, "127.0.0.1:50001");
  EXPECT_EQ(rig->Run("CHAN1:IMP:ATT 20;:CHAN1:LINE 4"), "-");
  EXPECT_EQ(other.Run("CHAN1:IMP:NOIS -40;:CHAN1:IMP:APPL;ATT?;NOIS?;PEND?;:CHAN1:LINE:APPL"),
            "6;-40;");
  EXPECT_EQ(rig->Run("CHAN1:LINE?;:CHAN1:IMP:PEND?"), "2;:CHAN1:IMP:ATT 20");
  EXPECT_EQ(rig->Run("CHAN1:IMP:APPL;ATT?;NOIS?;:CHAN1:LINE:APPL;:CHAN1:LINE?"), "20;-40;4");
  EXPECT_EQ(other.Run("SYST:ERR?"), "0,\"No error\"");
  EXPECT_EQ(rig->Errors(), Strings{});
}

TEST_F(SettingRowsTest, AnAbortDiscardsItsGroupOnly) {
  Start("PSTN");
  EXPECT_EQ(rig->Run("CHAN1:IMP:ATT 20;:CHAN1:LINE 4;:CHAN2:IMP:ATT 30;:CHAN1:STAT:FEED -48"), "-");
  EXPECT_EQ(rig->Run("CHAN1:IMP:APPL:ABOR;:CHAN1:ATT:APPL:ABOR;:CHAN1:IMP:APPL;:CHAN1:LINE:APPL"),
            "-");
  EXPECT_TRUE(rig->ModulesTookNothing());
  EXPECT_EQ(rig->Run("CHAN1:IMP:PEND?;:CHAN1:LINE:PEND?;:CHAN2:IMP:PEND?;:CHAN1:STAT:PEND?"),
            ";;:CHAN2:IMP:ATT 30;:CHAN1:STAT:FEED -48");
  EXPECT_EQ(rig->Errors(), Strings{});
}

struct PendingCase {
  const char* group;    // below CHAN<n>:, the node of its PENDing?
  const char* set;      // the settings, as a client writes them
  const char* pending;  // the PENDing? answer
};

std::ostream& operator<<(std::ostream& out, const PendingCase& c) { return out << c.set; }

const PendingCase kPendingCases[] = {
    {"CHAN1:IMP", "CHAN1:IMP:ATT 20 DB;NOIS:STAT ON;LEV MIN;:CHAN1:IMP:DEL 500 MS;SECT #H4",
     ":CHAN1:IMP:ATT 20;:CHAN1:IMP:NOIS:STAT 1;:CHAN1:IMP:NOIS -67;:CHAN1:IMP:DEL 0.5;"
     ":CHAN1:IMP:SECT 4"},
    {"CHAN2:IMP",
     "CHANNEL2:IMPAIRMENTS:SECTIONS:FILES 'flat.cma','flat.cmd';:CHAN2:IMP:ATT:HIT:DUR 0.1",
     ":CHAN2:IMP:SECT:FIL \"flat.cma\",\"flat.cmd\";:CHAN2:IMP:ATT:HIT:DUR 0.1"},
    {"CHAN2:LINE", "CHAN2:ATT:INP 4;:CHAN2:LINE 500 M", ":CHAN2:ATT:INP 4;:CHAN2:LINE 0.5"},
    {"CHAN1:STAT", "CHAN1:STAT:NUMB '12#';FEED:INV ON;:CHAN1:STAT:BUSY:FREQ 1 KHZ",
     ":CHAN1:STAT:NUMB \"12#\";:CHAN1:STAT:FEED:INV 1;:CHAN1:STAT:BUSY:FREQ 1000"},
};

class PendingTest : public SettingRowsTest, public ::testing::WithParamInterface<PendingCase> {};

// Each as the command that sets it, in the order set: the answer, fed back, collects the same.
TEST_P(PendingTest, ListsTheCollectedSettingsAsCommandsThatSetThemAgain) {
  const PendingCase& c = GetParam();
  Start("PSTN");
  const std::string pending = std::string(c.group) + ":PEND?";
  EXPECT_EQ(rig->Run(pending), "");
  EXPECT_EQ(rig->Run(c.set), "-");
  EXPECT_EQ(rig->Run(pending), c.pending);
  EXPECT_EQ(rig->Run(std::string(c.group) + ":APPL:ABOR;:" + pending), "");
  EXPECT_EQ(rig->Run(c.pending), "-");
  EXPECT_EQ(rig->Run(pending), c.pending);
  EXPECT_EQ(rig->Errors(), Strings{});
  EXPECT_TRUE(rig->ModulesTookNothing());
}

INSTANTIATE_TEST_SUITE_P(Groups, PendingTest, ::testing::ValuesIn(kPendingCases));

}  // namespace
}  // namespace mirel::test
