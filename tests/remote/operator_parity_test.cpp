// A remote command against the operator's own action: two windows start alike, the operator acts
// in one (menu items, block buttons, typing in the dialogs), the remote client sends the matching
// lines to the other; the protocol lines, the block-diagram labels and every word the modules
// took come out the same, and the remote run shows the operator no window at all.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "support/ini_sections.h"
#include "support/remote_window.h"
#include "support/temp_dir.h"
#include "support/working_configuration.h"

namespace mirel::test {
namespace {

using Strings = std::vector<std::string>;
using Operation = std::function<void(RemoteWindow&)>;

constexpr char kSetAndClose[] = "Установить и закрыть";

struct Step {
  Operation byOperator;
  std::string byRemote;  // one line, which answers nothing and raises no error
};

struct ParityCase {
  const char* name;
  const char* mode;  // of the configuration both windows start from
  std::vector<Step> steps;
  const char* evidence;  // a protocol line both runs write: the steps did something
};

std::ostream& operator<<(std::ostream& out, const ParityCase& c) { return out << c.name; }

// The operator clicks the block button and acts in its dialog, then presses "Установить и
// закрыть".
Operation InDialog(std::string button, std::vector<DialogAction> actions) {
  return [button = std::move(button), actions = std::move(actions)](RemoteWindow& rig) mutable {
    actions.push_back(Act::Click(kSetAndClose));
    rig.operatorServices.ScriptDialog(actions);
    rig.Click(button);
  };
}

// The operator chooses the menu item and, in its file dialog, the file of the working folder.
Operation FileMenuItem(std::string item, std::string fileChosen) {
  return [item = std::move(item), fileChosen = std::move(fileChosen)](RemoteWindow& rig) {
    rig.operatorServices.AnswerFileDialog((std::filesystem::current_path() / fileChosen).string());
    rig.window->Form.FindMenuItem(item)->Click();
  };
}

// The operator chooses the menu item; dialogs, the scripts for the dialogs it opens.
Operation MenuItem(std::string item, std::vector<std::vector<DialogAction>> dialogs = {}) {
  return [item = std::move(item), dialogs = std::move(dialogs)](RemoteWindow& rig) {
    for (const std::vector<DialogAction>& script : dialogs)
      rig.operatorServices.ScriptDialog(script);
    rig.window->Form.FindMenuItem(item)->Click();
  };
}

Operation ModeItem(OperatingMode mode) {
  return [mode](RemoteWindow& rig) { rig.window->Form.ModeMenuItem(mode).Click(); };
}

const std::vector<ParityCase>& ParityCases() {
  static const std::vector<ParityCase> cases = {
      {"ImpairmentsOfA",
       "VF4",
       {{InDialog("Button26",
                  {Act::Type("AttValue_dB", "20"), Act::Click("Включить гармоническую помеху"),
                   Act::Type("Harm_2_dBm", "-40"), Act::Click("Включить шум")}),
         "CHAN1:IMP:ATT 20;HARM:STAT ON;LEV -40;:CHAN1:IMP:NOIS:STAT OFF;:CHAN1:IMP:APPL"}},
       "ТЧ-A: Шум выключен"},
      {"CharacteristicFilesOfB",
       "PSTN",
       {{InDialog("Button3", {Act::Type("АЧХ", kAmplitudeFile), Act::Type("ГВП", kGroupDelayFile),
                              Act::Choose("FormFiltrSource", "Файл")}),
         "CHAN2:IMP:SECT:FIL 'flat.cma','flat.cmd';:CHAN2:IMP:APPL"}},
       "ТЧ-B: Переприёмные участки включены: файл АЧХ flat.cma, ГВП flat.cmd"},
      {"BuiltInSections",
       "VF2",
       {{InDialog("Button13",
                  {Act::Choose("FormFiltrSource", "СИП-60"), Act::Type("FormFiltr_N", "4")}),
         "chan:imp:sect 4;appl"}},
       nullptr},
      {"AttenuatorsAndLineOfB",
       "PSTN",
       {{InDialog("Button7", {Act::Type("InAttValue_dB", "1.5"), Act::Type("OutAttValue_dB", "3"),
                              Act::Choose("Длина абонентской линии", "4 км")}),
         "CHAN2:ATT:INP 1.5;OUTP 3;:CHAN2:LINE 4;LINE:APPL"}},
       "АЛ-B: Длина абонентской линии задана: 4.0км"},
      {"FourWireLineOutSwitchesBothRelays",
       "VF4",
       {{InDialog("Button35", {Act::Choose("Длина абонентской линии", "0 км (выключена)")}),
         "CHANNEL1:LINE:LENGTH 0;:CHANNEL1:ATTENUATOR:APPLY"}},
       "РЛ-B: Код реле =  0X2"},
      {"HybridOfA",
       "VF2",
       {{InDialog("Button14", {Act::Type("Reflect_Code", "5")}), "CHAN1:HYBR 5"}},
       "ДФ-A: Код управления затуханием обратного перехода дифсистемы задано: 5"},
      {"StationOfA",
       "PSTN",
       {{InDialog("Button5", {Act::Type("Ring_percent", "4"), Act::Type("DC_V", "-48"),
                              Act::Click("Инверсия при соединении"), Act::Type("BUSY_Hz", "450"),
                              Act::Type("PhoneNumber", "12#")}),
         "CHAN1:STAT:FEED -48;FEED:INV ON;:CHAN1:STAT:BUSY:FREQ 450;:CHAN1:STAT:NUMB '12#';"
         "RING:HARM 4;:CHAN1:STAT:APPL"}},
       "ТС-A: Телефонный номер задан: 12#"},
      {"ModeChangeLeavingTheSwitchedLine",
       "PSTN",
       {{ModeItem(OperatingMode::VF2), "MODE VF2"}},
       "Режим VF2 - \"Двухпроводный канал ТЧ\""},
      {"SaveAndLoadEverything",
       "VF4",
       {{FileMenuItem("N4", "all.ini"), "CONF:SAVE \"all.ini\""},
        {InDialog("Button34", {Act::Type("AttValue_dB", "30")}), "CHAN2:IMP:ATT 30;APPL"},
        {FileMenuItem("Read", "all.ini"), "CONFIGURATION:LOAD 'all.ini'"}},
       "ТЧ-B: Затухание изменено: 6.0дБ\\0.0дБ\\0.000с\\0.000с\\0.0дБ\\0.000дБ/с\\0.000дБ/с"},
      {"TestPointAndItsRelease",
       "VF4",
       {{MenuItem("T2AVF4"), "CONT:POIN T2AVF4"}, {MenuItem("Krato2"), "CONTROL:OFF"}},
       "РЛ-B: Код реле =  0X6. Восстановление штатного режима работы"},
      {"DirectRelayControl",
       "VF2",
       {{MenuItem("Man", {{Act::Type("Edit1", "6A"), Act::Type("Edit2", "30"), Act::Click("OK")},
                          {Act::Click("Да")}}),
         "RELAY:DIRECT 106,48"}},
       "РЛ-B: Код реле = 0X30. Прямое управление реле"},
  };
  return cases;
}

class OperatorParityTest : public ::testing::TestWithParam<ParityCase> {};

TEST_P(OperatorParityTest, RemoteLinesDoWhatTheOperatorDoes) {
  const ParityCase& c = GetParam();
  TempDir folder;
  WriteFileBytes("mirel.ini", WorkingConfiguration(c.mode));
  WriteCharacteristicFiles();
  RemoteWindow byOperator;
  RemoteWindow byRemote;
  byOperator.Configure("mirel.ini");
  byRemote.Configure("mirel.ini");

  for (const Step& step : c.steps) {
    step.byOperator(byOperator);
    EXPECT_EQ(byRemote.Run(step.byRemote), "-") << step.byRemote;
    EXPECT_EQ(byRemote.Errors(), Strings{}) << step.byRemote;
  }
  const Observed expected = byOperator.Observe();
  EXPECT_EQ(byRemote.Observe(), expected);
  EXPECT_FALSE(expected.commands[0].empty() && expected.commands[1].empty());
  if (c.evidence != nullptr) {
    EXPECT_THAT(expected.lines, ::testing::Contains(c.evidence));
  }
  EXPECT_EQ(byRemote.operatorServices.ShownDialogs(), Strings{});
  EXPECT_TRUE(byRemote.operatorServices.FileDialogs().empty());
}

INSTANTIATE_TEST_SUITE_P(Steps, OperatorParityTest, ::testing::ValuesIn(ParityCases()),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace mirel::test
