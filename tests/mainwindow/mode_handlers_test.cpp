// The five mode items of the main menu against emulated modules: what each module receives, the
// protocol lines, and where the mode, its panel and the check mark end up; About and Exit.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "mainwindow/tform1.h"
#include "window_on_modules.h"

namespace mirel::test {
namespace {

using Strings = std::vector<std::string>;
using M = OperatingMode;

constexpr int kA = 0;
constexpr int kB = 1;
constexpr float kFeedA_V = 48;
constexpr float kFeedB_V = -48;

struct ModeCase {
  const char* name;
  M from;
  bool control;  // control mode on
  float lineA_km;
  float lineB_km;
  bool absentA;  // A's module is taken for absent: every command to it fails
  M clicked;
  M after;
  Strings warnings;   // captions of the dialogs shown
  int beforeLine[2];  // commands each module took before the first protocol line
  Strings a;          // what each module took
  Strings b;
  Strings lines;
};

std::ostream& operator<<(std::ostream& out, const ModeCase& c) { return out << c.name; }

const char* const kVF2Line = "Режим VF2 - \"Двухпроводный канал ТЧ\"";
const char* const kVF4Line = "Режим VF4 - \"Четырёхпроводный канал ТЧ\"";
const Strings kTwoWire = {"impairments", "hybrid 0", "in-att", "out-att"};
const Strings kFourWire = {"impairments", "in-att", "out-att"};

Strings operator+(Strings a, const Strings& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

const ModeCase kModeCases[] = {
    {"CurrentModeDoesNothing",
     M::PSTN,
     false,
     0,
     0,
     false,
     M::PSTN,
     M::PSTN,
     {},
     {0, 0},
     {},
     {},
     {}},
    {"CurrentModeDoesNothingAlsoInControlMode",
     M::VF4,
     true,
     0,
     0,
     false,
     M::VF4,
     M::VF4,
     {},
     {0, 0},
     {},
     {},
     {}},
    {"ControlModeRefusesWithTheWarning",
     M::VF2,
     true,
     0,
     0,
     false,
     M::VF4,
     M::VF2,
     {" "},
     {0, 0},
     {},
     {},
     {}},
    {"PstnLinesSetTheRelays",
     M::VF2,
     false,
     0,
     2,
     false,
     M::PSTN,
     M::PSTN,
     {},
     {0, 0},
     kTwoWire +
         Strings{"line 0", "feed 0", "relays 120", "signals", "state 1", "feed 150", "state 1"},
     Strings{"signals"} + kTwoWire +
         Strings{"line 3", "feed 0", "relays 122", "state 1", "feed -152", "state 1"},
     {"Режим PSTN - \"Канал коммутируемой сети\"",
      "ТС-A: Параметры звонка заданы: 25.0Гц\\3.0%\\1.000с\\5.000с",
      "ТС-A: Телефонный номер задан: ", "РЛ-A: Код реле = 0X78",
      "ТС-B: Параметры звонка заданы: 25.0Гц\\3.0%\\1.000с\\5.000с",
      "ТС-B: Телефонный номер задан: ", "РЛ-B: Код реле = 0X7A",
      "ТС-A: Постоянное напряжение питания задано: +48.0\\нет инверсии",
      "ТС-B: Постоянное напряжение питания задано: -48.0\\нет инверсии"}},
    {"Vf4LineOnBOnly",
     M::VF2,
     false,
     0,
     2,
     false,
     M::VF4,
     M::VF4,
     {},
     {0, 0},
     kFourWire + Strings{"line 0", "relays 4"},
     kFourWire + Strings{"line 3", "relays 2"},
     {kVF4Line, "РЛ-A: Код реле =  0X4", "РЛ-B: Код реле =  0X2"}},
    {"Vf4LinesOnBoth",
     M::VF2,
     false,
     1,
     8,
     false,
     M::VF4,
     M::VF4,
     {},
     {0, 0},
     kFourWire + Strings{"line 2", "relays 6"},
     kFourWire + Strings{"line 6", "relays 6"},
     {kVF4Line, "РЛ-A: Код реле =  0X6", "РЛ-B: Код реле =  0X6"}},
    {"Vf4NoLines",
     M::VF2,
     false,
     0,
     0,
     false,
     M::VF4,
     M::VF4,
     {},
     {0, 0},
     kFourWire + Strings{"line 0", "relays 0"},
     kFourWire + Strings{"line 0", "relays 0"},
     {kVF4Line, "РЛ-A: Код реле =    0", "РЛ-B: Код реле =    0"}},
    {"Vf24LineOnAOnly",
     M::VF4,
     false,
     2,
     0,
     false,
     M::VF24,
     M::VF24,
     {},
     {0, 0},
     kTwoWire + Strings{"line 3", "relays 74"},
     kFourWire + Strings{"line 0", "relays 32"},
     {"Режим VF24 - \"Несимметричный (двух-четырёхпроводный) канал ТЧ\"", "РЛ-A: Код реле = 0X4A",
      "РЛ-B: Код реле = 0X20"}},
    {"Ll4SendsOnlyTheRelays",
     M::VF2,
     false,
     2,
     2,
     false,
     M::LL4,
     M::LL4,
     {},
     {0, 0},
     {"relays 1"},
     {"relays 1"},
     {"Режим LL4 - \"Четырёхпроводная неискажающая линия\"", "РЛ-A: Код реле =  0X1",
      "РЛ-B: Код реле =  0X1"}},
    {"LeavingPstnTakesTheStationOffFirst",
     M::PSTN,
     false,
     0,
     0,
     false,
     M::VF2,
     M::VF2,
     {},
     {2, 2},
     Strings{"feed 0", "state 0"} + kTwoWire + Strings{"line 0", "relays 104"},
     Strings{"feed 0", "state 0"} + kTwoWire + Strings{"line 0", "relays 104"},
     {kVF2Line, "РЛ-A: Код реле = 0X68", "РЛ-B: Код реле = 0X68"}},
    {"FailedRelaysOnADoNotStopB",
     M::VF2,
     false,
     0,
     0,
     true,
     M::LL4,
     M::LL4,
     {},
     {0, 0},
     {},
     {"relays 1"},
     {"Режим LL4 - \"Четырёхпроводная неискажающая линия\"",
      "РЛ-A: АВАРИЯ! Неудачная попытка переключения реле", "РЛ-B: Код реле =  0X1"}},
};

class ModeHandlerTest : public testing::TestWithParam<ModeCase> {};

TEST_P(ModeHandlerTest, SendsTheModesStepsInOrder) {
  const ModeCase& c = GetParam();
  WindowOnModules rig;
  TForm1& window = *rig.window;
  window.OperatingMode = c.from;
  window.Form.ShowModePanel(c.from);
  window.ControlState.Active = c.control;
  QuietSettings(window.Records.CurrentSettings[kA], c.lineA_km, kFeedA_V);
  QuietSettings(window.Records.CurrentSettings[kB], c.lineB_km, kFeedB_V);
  if (c.absentA) window.Records.CurrentSettings[kA].ModulePresent = 0;
  int beforeLine[2] = {-1, -1};
  rig.protocol.SetLineListener([&](const std::string&) {
    for (int channel = 0; channel < 2; ++channel) {
      if (beforeLine[channel] < 0)
        beforeLine[channel] = static_cast<int>(rig.module[channel].Commands().size());
    }
  });

  window.Form.ModeMenuItem(c.clicked).Click();

  EXPECT_EQ(rig.Received(kA), c.a);
  EXPECT_EQ(rig.Received(kB), c.b);
  EXPECT_EQ(rig.Lines(), c.lines);
  EXPECT_EQ(rig.recorder.ShownDialogs(), c.warnings);
  if (!c.lines.empty()) {
    EXPECT_EQ(beforeLine[kA], c.beforeLine[kA]);
    EXPECT_EQ(beforeLine[kB], c.beforeLine[kB]);
  }
  EXPECT_EQ(window.OperatingMode, c.after);
  EXPECT_EQ(&window.Form.CurrentPanel(), &window.Form.ModePanel(c.after));
  for (const M mode : {M::PSTN, M::VF2, M::VF24, M::VF4, M::LL4}) {
    EXPECT_EQ(window.Form.ModeMenuItem(mode).Checked(), mode == c.after) << OperatingModeName(mode);
    EXPECT_EQ(window.Form.ModePanel(mode).Visible(), mode == c.after) << OperatingModeName(mode);
  }
  // The records keep the operator's feed voltages, whatever the modules feed now.
  EXPECT_EQ(window.Records.CurrentSettings[kA].DC_V, kFeedA_V);
  EXPECT_EQ(window.Records.CurrentSettings[kB].DC_V, kFeedB_V);
  EXPECT_EQ(rig.recorder.Beeps(), c.absentA ? 1 : 0);
}

INSTANTIATE_TEST_SUITE_P(Cases, ModeHandlerTest, testing::ValuesIn(kModeCases),
                         [](const testing::TestParamInfo<ModeCase>& info) {
                           return std::string(info.param.name);
                         });

// Switching to a mode writes the value labels of its panel, from the settings in force.
TEST(ModeHandlerLabelsTest, EnteringAModeShowsItsSettingsOnItsPanel) {
  WindowOnModules rig;
  TForm1& window = *rig.window;
  window.OperatingMode = M::VF2;
  window.Form.ShowModePanel(M::VF2);
  QuietSettings(window.Records.CurrentSettings[kA], 2, kFeedA_V);
  QuietSettings(window.Records.CurrentSettings[kB], 0, kFeedB_V);
  window.Records.CurrentSettings[kB].Noise_Flag = 0;
  window.Records.CurrentSettings[kB].Noise_2_dBm = -40;
  window.Records.CurrentSettings[kB].Noise_1_dBm = -40;
  window.nPSTNClick();
  const auto text = [&](const char* label) { return window.Form.FindLabel(label)->Text(); };
  EXPECT_EQ(text("Label15"), "");
  EXPECT_EQ(text("Label25"), "");
  EXPECT_EQ(text("Label26"), "Шум");
  EXPECT_EQ(text("Label500"), "0");
  EXPECT_EQ(text("Label52"), "2.0 км");
  EXPECT_EQ(text("Label55"), "0.0 км");
  EXPECT_EQ(text("Label56"), "+48.0 В");
  EXPECT_EQ(text("Label57"), "-48.0 В");
}

TEST(MenuHandlerTest, AboutShowsTheAboutBoxAndSendsNothing) {
  WindowOnModules rig;
  rig.window->Form.FindMenuItem("About1")->Click();
  EXPECT_EQ(rig.recorder.ShownDialogs(), Strings{"О продукте"});
  EXPECT_TRUE(rig.module[kA].Commands().empty());
  EXPECT_TRUE(rig.Lines().empty());
}

// From the menu nothing holds the close request back, with or without a UiActivity.
TEST(MenuHandlerTest, ExitShutsBothModulesDownAndEndsTheProgram) {
  for (const bool withActivity : {false, true}) {
    WindowOnModules rig;
    UiActivity activity;
    if (withActivity) rig.services.activity = &activity;
    rig.window->Form.FindMenuItem("Exit1")->Click();
    EXPECT_EQ(rig.Received(kA), Strings{"shutdown"});
    EXPECT_EQ(rig.Received(kB), Strings{"shutdown"});
    EXPECT_EQ(rig.Lines(),
              (Strings{"COM1: Канал деинициализирован", "COM2: Канал деинициализирован",
                       "Завершение работы программы Mirel"}));
    EXPECT_EQ(rig.exitCodes, std::vector<int>{0});
    EXPECT_TRUE(rig.window->Closing());
  }
}

}  // namespace
}  // namespace mirel::test
