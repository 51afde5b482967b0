// *LRN? and *RST on the program's rows against the main window's core with two emulated modules:
// the learnt program fed back after changes brings back every word the modules held, the mode
// and the connection; *RST brings back the start-up's words from the configuration as it was read
// then, and leaves the client's status and error queue alone.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <map>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "support/remote_window.h"
#include "support/temp_dir.h"

namespace mirel::test {
namespace {

using Strings = std::vector<std::string>;
// The words of the last command of each code that each module took.
using ModuleWords = std::array<std::map<int, std::vector<uint16_t>>, 2>;

// The words of now of the commands that held.
ModuleWords Only(ModuleWords now, const ModuleWords& held) {
  for (int channel = 0; channel < 2; ++channel) {
    std::erase_if(now[channel],
                  [&](const auto& command) { return held[channel].count(command.first) == 0; });
  }
  return now;
}

class LearnResetTest : public ::testing::Test {
 protected:
  void Start(const char* mode) { rig = StartedRemoteWindow(mode); }
  std::string Run(const std::string& line) { return rig->Run(line); }
  // Runs each line, which must answer nothing and raise no error.
  void RunAll(const Strings& lines) {
    for (const std::string& line : lines) {
      EXPECT_EQ(Run(line), "-") << line;
      EXPECT_EQ(rig->Errors(), Strings{}) << line;
    }
  }
  ModuleWords Words() const {
    return {rig->module[0].State().rawWords, rig->module[1].State().rawWords};
  }

  TempDir folder;
  std::unique_ptr<RemoteWindow> rig;
};

struct LearnCase {
  const char* name;
  const char* mode;        // of the start-up
  Strings before;          // the settings *LRN? learns
  Strings after;           // changes made before the learnt program is fed back
  const char* connection;  // CONT:POIN? at the end
};

std::ostream& operator<<(std::ostream& out, const LearnCase& c) { return out << c.name; }

const LearnCase kLearnCases[] = {
    {"EveryGroupOfTheSwitchedLine",
     "PSTN",
     {"CHAN1:IMP:ATT 20;NOIS:STAT OFF;:CHAN1:IMP:HARM:STAT ON;LEV -30;:CHAN1:IMP:DEL 0.1234;"
      ":CHAN1:IMP:SECT:FIL 'flat.cma','flat.cmd';:CHAN1:IMP:APPL",
      "CHAN2:IMP:JITT 10;DEL 0.1;SECT 4;ATT:DRIF 3;DRIF:RISE 7;:CHAN2:IMP:APPL",
      "CHAN1:ATT:INP 1.5;OUTP 3;:CHAN1:LINE 4;LINE:APPL", "CHAN2:HYBR 100",
      "CHAN1:STAT:FEED -48;FEED:INV ON;:CHAN1:STAT:NUMB '12#';BUSY:FREQ 450;:CHAN1:STAT:APPL",
      // The tones B hears again, now that B's number is in force: the start-up sent them before
      // it, with the answer tone unlimited, and nothing sends them so again.
      "CHAN2:STAT:BUSY:FREQ 440;:CHAN2:STAT:APPL"},
     {"MODE VF2", "CHAN1:IMP:ATT 30;APPL", "CHAN2:IMP:SECT 2;APPL", "CHAN1:LINE 0;LINE:APPL",
      "CHAN2:HYBR 5", "MODE PSTN", "CHAN1:STAT:FEED 60;:CHAN1:STAT:NUMB '';APPL",
      "CHAN2:IMP:DEL 0.5;APPL"},
     "OFF"},
    {"ATestPointsTemporarySettingsAreNotLearnt",
     "VF4",
     {"CHAN1:IMP:ATT 20;APPL", "CHAN2:LINE 4;LINE:APPL", "CONT:POIN T2AVF4"},
     {"CONT:OFF", "MODE VF2", "CHAN2:LINE 8;LINE:APPL", "CHAN1:IMP:ATT 0;APPL"},
     "T2AVF4"},
    {"AnotherPointConnectedMeanwhile",
     "VF4",
     {"CONT:POIN T2AVF4"},
     {"CONT:POIN T6BVF4", "CHAN1:IMP:ATT 30;APPL"},
     "T2AVF4"},
    {"DirectRelayControl",
     "VF2",
     {"CHAN1:HYBR 7", "REL:DIR 106,48"},
     {"CONT:OFF", "CHAN1:HYBR 8"},
     "MAN"},
    {"NoBlocksOnThePanel", "LL4", {}, {"MODE PSTN", "CHAN1:STAT:FEED -48;APPL"}, "OFF"},
};

class LearnTest : public LearnResetTest, public ::testing::WithParamInterface<LearnCase> {};

TEST_P(LearnTest, TheLearntProgramBringsBackTheWordsOnTheWire) {
  const LearnCase& c = GetParam();
  Start(c.mode);
  RunAll(c.before);
  const std::string learnt = Run("*LRN?");
  const ModuleWords words = Words();
  RunAll(c.after);
  ASSERT_NE(Only(Words(), words), words) << "the changes changed nothing";
  RunAll({learnt});
  // A command the learnt state did not use (the hybrid's outside its modes) keeps its last words.
  EXPECT_EQ(Only(Words(), words), words) << learnt;
  EXPECT_EQ(Run("MODE?;:CONT:POIN?"), std::string(c.mode) + ";" + c.connection);
  EXPECT_EQ(Run("*LRN?"), learnt);
}

INSTANTIATE_TEST_SUITE_P(States, LearnTest, ::testing::ValuesIn(kLearnCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(LearnResetTest, TheProgramSetsTheSettingsToRestoreAndTheBlocksOfTheMode) {
  Start("VF4");
  RunAll({"CONT:POIN T2AVF4"});
  EXPECT_EQ(Run("CHAN1:LINE?;:CHAN1:ATT:OUTP?"), "0;60") << "the connection's own settings";
  const std::string learnt = Run("*LRN?");
  EXPECT_THAT(learnt, ::testing::StartsWith(":CONT:OFF;:MODE VF4;:CHAN1:IMP:ATT 6;"));
  EXPECT_THAT(learnt, ::testing::HasSubstr(
                          ";:CHAN1:IMP:APPL;:CHAN1:ATT:INP 0;:CHAN1:ATT:OUTP 0;:CHAN1:LINE 2;"
                          ":CHAN1:ATT:APPL;:CHAN2:IMP:ATT 6;"));
  EXPECT_THAT(learnt, ::testing::EndsWith(";:CHAN2:ATT:APPL;:CONT:POIN T2AVF4"));
  EXPECT_THAT(learnt, ::testing::Not(::testing::HasSubstr("HYBR")));
  EXPECT_THAT(learnt, ::testing::Not(::testing::HasSubstr("STAT:")));

  Start("LL4");
  RunAll({"REL:DIR 106,48"});
  EXPECT_EQ(Run("*LRN?"), ":CONT:OFF;:MODE LL4;:REL:DIR 106,48");
}

// ---- *RST ----

TEST_F(LearnResetTest, ResetBringsBackTheStartUpFromTheConfigurationAsItWasRead) {
  Start("VF4");
  const ModuleWords startUp = Words();
  RunAll({"CHAN1:IMP:ATT 20;APPL", "CONT:POIN T2AVF4", "CHAN2:IMP:ATT 30", "CHAN1:LINE 4"});
  // mirel.ini no longer holds the start-up's settings.
  RunAll({"CONT:OFF", "MODE VF2", "CONF:SAVE 'mirel.ini'"});
  EXPECT_EQ(Run("*ESE 36"), "-");
  EXPECT_EQ(Run("BOGUS"), "-");
  const size_t before = rig->protocol.Lines().size();

  EXPECT_EQ(Run("*RST"), "-");
  EXPECT_EQ(Run("*ESE?;:SYST:ERR?"), "36;-113,\"Undefined header\"")
      << "the status and the error queue stay";
  EXPECT_EQ(rig->Errors(), Strings{});
  EXPECT_EQ(Only(Words(), startUp), startUp);
  EXPECT_EQ(Run("MODE?;:CONT:POIN?;:CHAN1:IMP:ATT?;:CHAN2:IMP:PEND?;:CHAN1:LINE:PEND?"),
            "VF4;OFF;6;;");
  const Strings lines = rig->Lines(before);
  ASSERT_GE(lines.size(), 3u);
  EXPECT_EQ(Strings(lines.begin(), lines.begin() + 3),
            (Strings{"Удалённое управление: клиент 127.0.0.1:50000 возвращает имитатор в "
                     "исходное состояние (*RST): все параметры из файла mirel.ini, прочитанного "
                     "при запуске",
                     "Чтение всех параметров из файла конфигурации mirel.ini",
                     "Режим VF4 - \"Четырёхпроводный канал ТЧ\""}));
  EXPECT_TRUE(rig->window->Actions.SettingsChanged()) << "mirel.ini holds the saved settings";
}

TEST_F(LearnResetTest, ResetEndsControlModeFirst) {
  Start("VF4");
  RunAll({"CONT:POIN T2AVF4"});
  const size_t before = rig->protocol.Lines().size();
  EXPECT_EQ(Run("*RST;:CONT:POIN?"), "OFF");
  EXPECT_EQ(rig->Errors(), Strings{});
  const Strings lines = rig->Lines(before);
  const auto released = std::find(lines.begin(), lines.end(),
                                  "РЛ-B: Код реле =  0X6. Восстановление штатного режима работы");
  const auto loaded = std::find(lines.begin(), lines.end(),
                                "Чтение всех параметров из файла конфигурации mirel.ini");
  EXPECT_LT(released, loaded);
  EXPECT_NE(loaded, lines.end());
}

}  // namespace
}  // namespace mirel::test
