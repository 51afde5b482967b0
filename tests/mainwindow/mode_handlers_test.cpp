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

// Channel indices: the same 0 and 1 pick the emulated module, the settings record and the slot of
// a two-element array, so they must not be renumbered.
constexpr int kA = 0;
constexpr int kB = 1;
// One row of the table. Rows use designated initializers, which must follow the order of
// declaration here; a member left out keeps its default, so an unmentioned list means "expect
// nothing".
struct ModeCase {
  const char* name;
  M from;
  M clicked;
  M after;
  float lineA_km = 0;
  float lineB_km = 0;
  bool control = false;        // control mode on
  // The click still completes the mode change: the protocol gets the failure line for A, one beep
  // sounds and B receives its relays as usual.
  bool absentA = false;        // A's module is taken for absent: every command to it fails
  Strings warnings = {};       // captions of the dialogs shown
  // Zero means the mode's title line precedes every command. Leaving PSTN has 2, because "feed 0"
  // and "state 0" go to each module before the new mode is announced.
  int beforeLine[2] = {0, 0};  // commands each module took before the first protocol line
  // Order matters within one module's list, but the two lists say nothing about how commands to A
  // and B interleave.
  Strings a = {};              // what each module took
  Strings b = {};
  // Relay codes appear here in hexadecimal, padded to four characters, while the module lists have
  // them in decimal: "relays 120" is "0X78", "relays 4" is " 0X4", and zero is "   0" with no
  // prefix.
  Strings lines = {};
};

// GoogleTest finds this through the parameter's namespace and prints the case name in failure
// messages instead of the raw bytes of the struct.
std::ostream& operator<<(std::ostream& out, const ModeCase& c) { return out << c.name; }

const char* const kLL4Line = "Режим LL4 - \"Четырёхпроводная неискажающая линия\"";
const char* const kVF4Line = "Режим VF4 - \"Четырёхпроводный канал ТЧ\"";
// The two preambles differ only in "hybrid 0". VF24 is the mixed mode: A gets the two-wire list
// and B the four-wire one. Both constants must stay above kModeCases, whose initializer copies
// them, since dynamic initialization within a file runs from top to bottom.
const Strings kTwoWire = {"impairments", "hybrid 0", "in-att", "out-att"};
const Strings kFourWire = {"impairments", "in-att", "out-att"};

// Takes the left list by value, so the shared preambles stay unchanged. A bare braced list cannot
// be an operand of +, which is why the rows spell out Strings{...}.
Strings operator+(Strings a, const Strings& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// The VF4 rows show how line sections enter the relay code: a line on the module's own channel
// adds 2, one on the other channel adds 4. With a line on B only, A gets 4 and B gets 2; with
// both, each gets 6. The second row pins the order of the checks: clicking the current mode is
// ignored before control mode is considered, so no warning appears.
const ModeCase kModeCases[] = {
    {.name = "CurrentModeDoesNothing", .from = M::PSTN, .clicked = M::PSTN, .after = M::PSTN},
    {.name = "CurrentModeDoesNothingAlsoInControlMode",
     .from = M::VF4,
     .clicked = M::VF4,
     .after = M::VF4,
     .control = true},
    {.name = "ControlModeRefusesWithTheWarning",
     .from = M::VF2,
     .clicked = M::VF4,
     .after = M::VF2,
     .control = true,
     .warnings = {" "}},
    {.name = "PstnLinesSetTheRelays",
     .from = M::VF2,
     .clicked = M::PSTN,
     .after = M::PSTN,
     .lineB_km = 2,
     .a = kTwoWire +
          Strings{"line 0", "feed 0", "relays 120", "signals", "state 1", "feed 150", "state 1"},
     .b = Strings{"signals"} + kTwoWire +
          Strings{"line 3", "feed 0", "relays 122", "state 1", "feed -152", "state 1"},
     .lines = {"Режим PSTN - \"Канал коммутируемой сети\"",
               "ТС-A: Параметры звонка заданы: 25.0Гц\\3.0%\\1.000с\\5.000с",
               "ТС-A: Телефонный номер задан: ", "РЛ-A: Код реле = 0X78",
               "ТС-B: Параметры звонка заданы: 25.0Гц\\3.0%\\1.000с\\5.000с",
               "ТС-B: Телефонный номер задан: ", "РЛ-B: Код реле = 0X7A",
               "ТС-A: Постоянное напряжение питания задано: +48.0\\нет инверсии",
               "ТС-B: Постоянное напряжение питания задано: -48.0\\нет инверсии"}},
    {.name = "Vf4LineOnBOnly",
     .from = M::VF2,
     .clicked = M::VF4,
     .after = M::VF4,
     .lineB_km = 2,
     .a = kFourWire + Strings{"line 0", "relays 4"},
     .b = kFourWire + Strings{"line 3", "relays 2"},
     .lines = {kVF4Line, "РЛ-A: Код реле =  0X4", "РЛ-B: Код реле =  0X2"}},
    {.name = "Vf4LinesOnBoth",
     .from = M::VF2,
     .clicked = M::VF4,
     .after = M::VF4,
     .lineA_km = 1,
     .lineB_km = 8,
     .a = kFourWire + Strings{"line 2", "relays 6"},
     .b = kFourWire + Strings{"line 6", "relays 6"},
     .lines = {kVF4Line, "РЛ-A: Код реле =  0X6", "РЛ-B: Код реле =  0X6"}},
    {.name = "Vf4NoLines",
     .from = M::VF2,
     .clicked = M::VF4,
     .after = M::VF4,
     .a = kFourWire + Strings{"line 0", "relays 0"},
     .b = kFourWire + Strings{"line 0", "relays 0"},
     .lines = {kVF4Line, "РЛ-A: Код реле =    0", "РЛ-B: Код реле =    0"}},
    {.name = "Vf24LineOnAOnly",
     .from = M::VF4,
     .clicked = M::VF24,
     .after = M::VF24,
     .lineA_km = 2,
     .a = kTwoWire + Strings{"line 3", "relays 74"},
     .b = kFourWire + Strings{"line 0", "relays 32"},
     .lines = {"Режим VF24 - \"Несимметричный (двух-четырёхпроводный) канал ТЧ\"",
               "РЛ-A: Код реле = 0X4A", "РЛ-B: Код реле = 0X20"}},
    {.name = "Ll4SendsOnlyTheRelays",
     .from = M::VF2,
     .clicked = M::LL4,
     .after = M::LL4,
     .lineA_km = 2,
     .lineB_km = 2,
     .a = {"relays 1"},
     .b = {"relays 1"},
     .lines = {kLL4Line, "РЛ-A: Код реле =  0X1", "РЛ-B: Код реле =  0X1"}},
    {.name = "LeavingPstnTakesTheStationOffFirst",
     .from = M::PSTN,
     .clicked = M::VF2,
     .after = M::VF2,
     .beforeLine = {2, 2},
     .a = Strings{"feed 0", "state 0"} + kTwoWire + Strings{"line 0", "relays 104"},
     .b = Strings{"feed 0", "state 0"} + kTwoWire + Strings{"line 0", "relays 104"},
     .lines = {"Режим VF2 - \"Двухпроводный канал ТЧ\"", "РЛ-A: Код реле = 0X68",
               "РЛ-B: Код реле = 0X68"}},
    {.name = "FailedRelaysOnADoNotStopB",
     .from = M::VF2,
     .clicked = M::LL4,
     .after = M::LL4,
     .absentA = true,
     .b = {"relays 1"},
     .lines = {kLL4Line, "РЛ-A: АВАРИЯ! Неудачная попытка переключения реле",
               "РЛ-B: Код реле =  0X1"}},
};

class ModeHandlerTest : public testing::TestWithParam<ModeCase> {};

TEST_P(ModeHandlerTest, SendsTheModesStepsInOrder) {
  const ModeCase& c = GetParam();
  WindowOnModules rig;
  TForm1& window = *rig.window;
  // The cases that expect empty lists also prove that this setup leaves no commands or protocol
  // lines behind to be mistaken for the click's own.
  rig.ShowMode(c.from);
  rig.QuietChannels(c.lineA_km, c.lineB_km);
  window.ControlState.Active = c.control;
  if (c.absentA) window.Records.CurrentSettings[kA].ModulePresent = 0;
  // -1 marks "no line seen yet"; zero cannot, because it is a valid count.
  int beforeLine[2] = {-1, -1};
  rig.protocol.SetLineListener([&](const std::string&) {
    for (int channel = 0; channel < 2; ++channel) {
      // Only the first line stores the counts; on later lines they are no longer negative and stay
      // as they are.
      if (beforeLine[channel] < 0)
        beforeLine[channel] = static_cast<int>(rig.module[channel].Commands().size());
    }
  });

  window.Form.ModeMenuItem(c.clicked).Click();

  EXPECT_EQ(rig.Received(kA), c.a);
  EXPECT_EQ(rig.Received(kB), c.b);
  EXPECT_EQ(rig.Lines(), c.lines);
  EXPECT_EQ(rig.recorder.ShownDialogs(), c.warnings);
  // Without protocol lines the listener never runs and the counts stay at -1, so comparing them
  // with the row's default of 0 would fail.
  if (!c.lines.empty()) {
    EXPECT_EQ(beforeLine[kA], c.beforeLine[kA]);
    EXPECT_EQ(beforeLine[kB], c.beforeLine[kB]);
  }
  EXPECT_EQ(window.OperatingMode, c.after);
  EXPECT_EQ(&window.Form.CurrentPanel(), &window.Form.ModePanel(c.after));
  // Going through all five modes catches a previous item left checked or a previous panel left
  // visible, which looking at the new mode alone would miss.
  for (const M mode : {M::PSTN, M::VF2, M::VF24, M::VF4, M::LL4}) {
    EXPECT_EQ(window.Form.ModeMenuItem(mode).Checked(), mode == c.after) << OperatingModeName(mode);
    EXPECT_EQ(window.Form.ModePanel(mode).Visible(), mode == c.after) << OperatingModeName(mode);
  }
  // The records keep the operator's feed voltages, whatever the modules feed now.
  EXPECT_EQ(window.Records.CurrentSettings[kA].DC_V, kQuietFeed_V[kA]);
  EXPECT_EQ(window.Records.CurrentSettings[kB].DC_V, kQuietFeed_V[kB]);
  // One failed relay command gives exactly one beep; the refusal in control mode gives none.
  EXPECT_EQ(rig.recorder.Beeps(), c.absentA ? 1 : 0);
}

INSTANTIATE_TEST_SUITE_P(Cases, ModeHandlerTest, testing::ValuesIn(kModeCases),
                         [](const testing::TestParamInfo<ModeCase>& info) {
                           // GoogleTest builds the test's name from this, so each row's name must
                           // be unique and free of spaces and punctuation.
                           return std::string(info.param.name);
                         });

// Switching to a mode writes the value labels of its panel, from the settings in force.
TEST(ModeHandlerLabelsTest, EnteringAModeShowsItsSettingsOnItsPanel) {
  WindowOnModules rig;
  TForm1& window = *rig.window;
  rig.ShowMode(M::VF2);
  // The lengths reappear below as "2.0 км" for A and "0.0 км" for B.
  rig.QuietChannels(2, 0);
  window.Records.CurrentSettings[kB].Noise_Flag = 0;
  window.Records.CurrentSettings[kB].Noise_2_dBm = -40;
  window.Records.CurrentSettings[kB].Noise_1_dBm = -40;
  // Calls the handler directly; the table above already covers the way through the menu item.
  window.nPSTNClick();
  const auto text = [&](const char* label) { return window.Form.FindLabel(label)->Text(); };
  EXPECT_EQ(text("Label15"), "");
  EXPECT_EQ(text("Label25"), "");
  EXPECT_EQ(text("Label26"), "Шум");
  EXPECT_EQ(text("Label500"), "0");
  EXPECT_EQ(text("Label52"), "2.0 км");
  EXPECT_EQ(text("Label55"), "0.0 км");
  // The labels show signed volts, unlike the feed commands, which carry 150 and -152 for the same
  // +48.0 and -48.0.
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
    // A fresh rig for each pass keeps the recorded commands, lines and exit codes of the first
    // pass out of the second.
    WindowOnModules rig;
    UiActivity activity;
    if (withActivity) rig.services.activity = &activity;
    rig.window->Form.FindMenuItem("Exit1")->Click();
    EXPECT_EQ(rig.Received(kA), Strings{"shutdown"});
    EXPECT_EQ(rig.Received(kB), Strings{"shutdown"});
    // The extra parentheses are needed because the preprocessor would otherwise split the braced
    // list at its commas into separate macro arguments.
    EXPECT_EQ(rig.Lines(),
              (Strings{"COM1: Канал деинициализирован", "COM2: Канал деинициализирован",
                       "Завершение работы программы Mirel"}));
    // The exit code is recorded rather than ending the process, so the window can still be
    // examined. The single element also proves that the exit was requested only once.
    EXPECT_EQ(rig.exitCodes, std::vector<int>{0});
    EXPECT_TRUE(rig.window->Closing());
  }
}

}  // namespace
}  // namespace mirel::test
