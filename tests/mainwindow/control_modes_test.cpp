// The control menus against emulated modules: the test points, "Режим контроля выключен" and
// "Нестандартное подключение" — what each module receives, the protocol lines, the marks and the
// warning on the block diagram, the menu's check marks and the control state.
#include <gtest/gtest.h>

#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "mainwindow/operating_modes.h"
#include "mainwindow/tform1.h"
#include "platform/number_text.h"
#include "support/rig.h"
#include "window_on_modules.h"

namespace mirel::test {
namespace {

using Strings = std::vector<std::string>;
using Script = std::vector<DialogAction>;
using M = OperatingMode;

constexpr int kA = 0;
constexpr int kB = 1;
constexpr M kModes[] = {M::PSTN, M::VF2, M::VF24, M::VF4, M::LL4};
constexpr char kWarningBody[] =
    "Включён контрольный режим.\n\rК отмеченным точкам должен быть подключён Orbex Krato:\n\r"
    "канал коммутатора - ";
constexpr char kWarningBox[] = " ";  // the caption of TCWarn
constexpr char kRelayDialog[] = "Непосредственное управление реле";
constexpr char kConfirmation[] = "Подтверждение";

Strings operator+(Strings a, const Strings& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// The window on two emulated modules with its dialogs, in mode with the relay codes of the mode
// in force, quiet settings with the lines given and, where given, a number for each subscriber.
struct ControlRig : Rig {
  ControlRig(M mode, float lineA_km, float lineB_km, const bool (&numbers)[2] = {false, false})
      : Rig({.moduleA = true,
             .moduleB = true,
             .folder = RigFolder::kFresh,
             .start = RigStart::kWindowIdentified}) {
    window->CreateDialogs();
    for (auto& m : module) m.ClearLogs();
    window->OperatingMode = mode;
    window->Form.ShowModePanel(mode);
    SetQuietChannels(window->Records, lineA_km, lineB_km);
    for (int channel = 0; channel < 2; ++channel) {
      ChannelSettings& current = window->Records.CurrentSettings[channel];
      current.RelayCode = ModeRelayCode(mode, channel, window->Records);
      current.PhoneNumberLength = numbers[channel] ? 1 : 0;
      current.PhoneNumber[0] = 2;
    }
  }

  Strings Received(int channel) const { return ReceivedTokens(module[channel]); }

  void Click(const std::string& item) {
    MenuItem* found = window->Form.FindMenuItem(item);
    ASSERT_NE(found, nullptr) << item;
    found->Click();
  }

  // The captions of the labels of the current panel shown bold in the colour, in child order
  // (the warning labels left out).
  Strings Marked(Rgb color) {
    Strings captions;
    const Panel& panel = window->Form.CurrentPanel();
    for (int i = 0; i < panel.ChildCount(); ++i) {
      const Control& child = panel.Child(i);
      if (child.Kind() != ElementKind::Label || IsWarning(child)) continue;
      const auto& label = static_cast<const Label&>(child);
      if (label.Bold() && label.Color() == color) captions.push_back(label.Caption());
    }
    return captions;
  }

  bool IsWarning(const Control& control) {
    return &control == &window->Form.WarningTitle(window->OperatingMode) ||
           &control == &window->Form.WarningBody(window->OperatingMode);
  }

  // The warning's switch channel (" 6"), or "-" when the warning labels are empty; a warning
  // whose title or text is not the control mode's fails the test.
  std::string WarningChannel() {
    const std::string& title = window->Form.WarningTitle(window->OperatingMode).Text();
    const std::string& body = window->Form.WarningBody(window->OperatingMode).Text();
    if (title.empty() && body.empty()) return "-";
    EXPECT_EQ(title, "ВНИМАНИЕ !");
    EXPECT_EQ(body.rfind(kWarningBody, 0), 0u) << body;
    return body.substr(std::string(kWarningBody).size());
  }

  // The checked items of the main menu, in menu order.
  Strings Checked() {
    Strings names;
    const std::function<void(const MenuItem&)> walk = [&](const MenuItem& item) {
      if (item.Checked()) names.push_back(item.Name());
      for (int i = 0; i < item.ItemCount(); ++i) walk(item.Item(i));
    };
    walk(window->Form.MainMenu());
    return names;
  }

  // The control state's flags that are set, e.g. "LineSaved A".
  Strings Saved() {
    const ControlState& control = window->ControlState;
    Strings flags;
    for (int channel = 0; channel < 2; ++channel) {
      const std::string letter(1, ChannelLetter(channel));
      if (control.LineSaved[channel]) flags.push_back("LineSaved " + letter);
      if (control.OutAttSaved[channel]) flags.push_back("OutAttSaved " + letter);
      if (control.DcSaved[channel]) flags.push_back("DcSaved " + letter);
      if (control.NumberAssigned[channel]) flags.push_back("NumberAssigned " + letter);
    }
    return flags;
  }
};

// ---------------------------------------------------------------------------------------------
// The edge cases: a sequence of menu items from a start in one mode, and where it ends.

struct ControlCase {
  const char* name;
  M mode;
  std::vector<const char*> clicks;  // menu items, in order
  float lines_km[2] = {2, 2};
  bool numbers[2] = {false, false};  // a subscriber has a number
  std::vector<Script> scripts = {};  // for the dialogs shown, in order
  Strings a = {};                    // what each module took
  Strings b = {};
  Strings lines = {};
  Strings dialogs = {};  // captions of the dialogs shown
  Strings blue = {};     // marked points
  Strings red = {};
  std::string warning = "-";  // the warning's switch channel
  Strings checked = {};       // checked menu items
  bool active = false;
  int16_t side = 0;
  Strings saved = {};
};

std::ostream& operator<<(std::ostream& out, const ControlCase& c) { return out << c.name; }

// What ApplyRestSettings sends; and a line length's code: 0 km is 0, 2 km 3.
const Strings kRest0 = {"in-att", "out-att", "line 0"};
const Strings kRest2 = {"in-att", "out-att", "line 3"};
const Strings kVf4Equipment = {
    "У2-A: Затухание постудлинителя задано: 60.0дБ", "АЛ-A: Длина абонентской линии задана: 0.0км",
    "У2-B: Затухание постудлинителя задано: 60.0дБ", "АЛ-B: Длина абонентской линии задана: 0.0км"};
const Strings kVf4Restore = {
    "У2-A: Затухание постудлинителя задано: 0.0дБ",
    "АЛ-A: Длина абонентской линии задана: 2.0км",
    "РЛ-A: Код реле =  0X6. Восстановление штатного режима работы",
    "У2-B: Затухание постудлинителя задано: 0.0дБ",
    "АЛ-B: Длина абонентской линии задана: 2.0км",
    "РЛ-B: Код реле =  0X6. Восстановление штатного режима работы",
};
const char* const kT2AVf4Report =
    R"(РЛ-A: Код реле = 0X28. Коммутатор Krato в режим: "6 : T2A" : выход тестируемого )"
    "оборудования, подключённого к RJ45-A";
const char* const kT2T440AReport =
    R"(РЛ-A: Код реле = 0X49. Коммутатор Krato в режим: "1 : T2A-T4A/40 kOм" : ДифС)";
const char* const kT2APstnReport =
    R"(РЛ-A: Код реле = 0X10. Коммутатор Krato в режим: "6 : T2A" : вх/вых. тестируемого )"
    "оборудования, подключённого к RJ12-A";
const Strings kPstnLinesOff = {"АЛ-A: Длина абонентской линии задана: 0.0км",
                               "АЛ-B: Длина абонентской линии задана: 0.0км"};
const Strings kBothLinesSaved = {"LineSaved A", "LineSaved B"};
const Strings kVf4Saved = {"LineSaved A", "OutAttSaved A", "LineSaved B", "OutAttSaved B"};

const ControlCase kControlCases[] = {
    {.name = "Vf4EquipmentPoint",
     .mode = M::VF4,
     .clicks = {"T2AVF4"},
     .a = kRest0 + Strings{"relays 40"},
     .b = kRest0 + Strings{"relays 40"},
     .lines = kVf4Equipment + Strings{kT2AVf4Report, "РЛ-B: Код реле = 0X28."},
     .red = {"T2A"},
     .warning = " 6",
     .checked = {"nTF4", "CVF4", "T2AVF4", "N15"},
     .active = true,
     .side = 2,
     .saved = kVf4Saved},
    {.name = "Vf4EquipmentPointAndBack",
     .mode = M::VF4,
     .clicks = {"T2AVF4", "Krato2"},
     .a = kRest0 + Strings{"relays 40"} + kRest2 + Strings{"relays 6"},
     .b = kRest0 + Strings{"relays 40"} + kRest2 + Strings{"relays 6"},
     .lines = kVf4Equipment + Strings{kT2AVf4Report, "РЛ-B: Код реле = 0X28."} + kVf4Restore,
     // The restore checks "Режим контроля выключен"; the point keeps its mark in its submenu.
     .checked = {"nTF4", "Krato2", "T2AVF4", "N15"}},
    {.name = "Vf4ShortcutOnlyMovesTheMarks",
     .mode = M::VF4,
     .clicks = {"T2AVF4", "T6BVF4"},
     .a = kRest0 + Strings{"relays 40"} + kRest0 + Strings{"relays 40"},
     .b = kRest0 + Strings{"relays 40"} + kRest0 + Strings{"relays 40"},
     .lines = kVf4Equipment +
              Strings{kT2AVf4Report, "РЛ-B: Код реле = 0X28.",
                      R"(РЛ-A: Код реле = 0X28. Коммутатор Krato в режим: "45 : T6B" : вход )"
                      "тестируемого оборудования, подключённого к RJ45-A",
                      "РЛ-B: Код реле = 0X28."},
     .red = {"T6B"},
     .warning = " 45",
     .checked = {"nTF4", "CVF4", "T6BVF4", "N15"},
     .active = true,
     .side = 2,
     .saved = kVf4Saved},
    {.name = "Vf4ShortcutRestoresWhatTheFirstPointSaved",
     .mode = M::VF4,
     .clicks = {"T2AVF4", "T6BVF4", "N15"},
     .a = kRest0 + Strings{"relays 40"} + kRest0 + Strings{"relays 40"} + kRest2 +
          Strings{"relays 6"},
     .b = kRest0 + Strings{"relays 40"} + kRest0 + Strings{"relays 40"} + kRest2 +
          Strings{"relays 6"},
     .lines = kVf4Equipment +
              Strings{kT2AVf4Report, "РЛ-B: Код реле = 0X28.",
                      R"(РЛ-A: Код реле = 0X28. Коммутатор Krato в режим: "45 : T6B" : вход )"
                      "тестируемого оборудования, подключённого к RJ45-A",
                      "РЛ-B: Код реле = 0X28."} +
              kVf4Restore,
     .checked = {"nTF4", "Krato2", "T6BVF4", "N15"}},
    {.name = "Vf2ShortcutKeepsTheLineOffUntilTheEnd",
     .mode = M::VF2,
     .clicks = {"T2T440A", "T2T3600A"},
     .a = kRest0 + Strings{"relays 73", "relays 9"},
     .b = {"relays 0", "relays 0"},
     .lines = {"АЛ-A: Длина абонентской линии задана: 0.0км", kT2T440AReport,
               "РЛ-B: Код реле =    0.",
               R"(РЛ-A: Код реле =  0X9. Подключение Krato в режиме "0 : T2A-T3A/600 Ом" : АЛ)",
               "РЛ-B: Код реле =    0."},
     .blue = {"T2A"},
     .red = {"T3A"},
     .warning = " 0",
     .checked = {"nTF2", "Krato2", "A", "T2T3600A"},
     .active = true,
     .side = 0,
     .saved = {"LineSaved A"}},
    {.name = "ChannelAThenChannelBRestoresInBetween",
     .mode = M::VF2,
     .clicks = {"T2T440A", "T2T440B"},
     .a = kRest0 + Strings{"relays 73"} + kRest2 + Strings{"relays 106", "relays 0"},
     .b = Strings{"relays 0", "relays 106"} + kRest0 + Strings{"relays 73"},
     .lines = {"АЛ-A: Длина абонентской линии задана: 0.0км", kT2T440AReport,
               "РЛ-B: Код реле =    0.", "АЛ-A: Длина абонентской линии задана: 2.0км",
               "РЛ-A: Код реле = 0X6A. Восстановление штатного режима работы",
               "РЛ-B: Код реле = 0X6A. Восстановление штатного режима работы",
               "АЛ-B: Длина абонентской линии задана: 0.0км",
               R"(РЛ-B: Код реле = 0X49. Коммутатор Krato в режим: "33 : T2B-T4B/40 kOм" : ДифС)",
               "РЛ-A: Код реле =    0."},
     .blue = {"T2B"},
     .red = {"T4B"},
     .warning = " 33",
     // A's point keeps its mark inside A's submenu.
     .checked = {"nTF2", "Krato2", "T2T440A", "B", "T2T440B"},
     .active = true,
     .side = 1,
     .saved = {"LineSaved B"}},
    {.name = "PstnEquipmentGivesBANumberForTheConnection",
     .mode = M::PSTN,
     .clicks = {"T2APSTN", "Krato2"},
     .a = kRest0 + Strings{"relays 16"} + kRest2 + Strings{"relays 122"},
     .b = kRest0 + Strings{"relays 16"} + kRest2 + Strings{"relays 122"},
     .lines =
         kPstnLinesOff +
         Strings{"ТС-B: Телефонный номер задан: 1", kT2APstnReport, "РЛ-B: Код реле = 0X10.",
                 "АЛ-A: Длина абонентской линии задана: 2.0км",
                 "РЛ-A: Код реле = 0X7A. Восстановление штатного режима работы",
                 "АЛ-B: Длина абонентской линии задана: 2.0км", "ТС-B: Телефонный номер задан: ",
                 "РЛ-B: Код реле = 0X7A. Восстановление штатного режима работы"},
     .checked = {"nPSTN", "Krato2", "T2APSTN", "N15"}},
    {.name = "PstnEquipmentWhileBHasANumber",
     .mode = M::PSTN,
     .clicks = {"T2APSTN"},
     .numbers = {false, true},
     .a = kRest0 + Strings{"relays 16"},
     .b = kRest0 + Strings{"relays 16"},
     .lines = kPstnLinesOff + Strings{kT2APstnReport, "РЛ-B: Код реле = 0X10."},
     .red = {"T2A"},
     .warning = " 6",
     .checked = {"nPSTN", "CPSTN", "T2APSTN", "N15"},
     .active = true,
     .side = 2,
     .saved = kBothLinesSaved},
    {.name = "PstnEquipmentWhileBHasNoNumber",
     .mode = M::PSTN,
     .clicks = {"T2APSTN"},
     .a = kRest0 + Strings{"relays 16"},
     .b = kRest0 + Strings{"relays 16"},
     .lines = kPstnLinesOff +
              Strings{"ТС-B: Телефонный номер задан: 1", kT2APstnReport, "РЛ-B: Код реле = 0X10."},
     .red = {"T2A"},
     .warning = " 6",
     .checked = {"nPSTN", "CPSTN", "T2APSTN", "N15"},
     .active = true,
     .side = 2,
     .saved = {"LineSaved A", "LineSaved B", "NumberAssigned B"}},
    {.name = "PstnCrossConnectionFeeds15VToBothLines",
     .mode = M::PSTN,
     .clicks = {"T2BT2A2"},
     // 15 V is the voltage code 43.
     .a = {"feed 43", "state 1", "relays 123"},
     .b = {"feed 43", "state 1", "relays 123"},
     .lines = {R"(ТС-A: Параметры звонка заданы: 25.0Гц\3.0%\1.000с\5.000с)",
               R"(ТС-A: Постоянное напряжение питания задано: +15.0\нет инверсии)",
               R"(ТС-B: Параметры звонка заданы: 25.0Гц\3.0%\1.000с\5.000с)",
               R"(ТС-B: Постоянное напряжение питания задано: +15.0\нет инверсии)",
               R"(РЛ-A: Код реле = 0X7B. Коммутатор Krato в режим: "14:T2B->T2A" : коммутируемый )"
               "канал",
               R"(РЛ-B: Код реле = 0X7B. Коммутатор Krato в режим: "14:T2B->T2A" : коммутируемый )"
               "канал"},
     .blue = {"T2B"},
     .red = {"T2A"},
     .warning = " 14",
     .checked = {"nPSTN", "Krato2", "AB", "T2BT2A2"},
     .active = true,
     .side = 2,
     .saved = {"DcSaved A", "DcSaved B"}},
    {.name = "PstnCrossConnectionAndBack",
     .mode = M::PSTN,
     .clicks = {"T2BT2A2", "N15"},
     .a = {"feed 43", "state 1", "relays 123", "feed 150", "state 1", "relays 122"},
     .b = {"feed 43", "state 1", "relays 123", "feed -152", "state 1", "relays 122"},
     .lines = {R"(ТС-A: Параметры звонка заданы: 25.0Гц\3.0%\1.000с\5.000с)",
               R"(ТС-A: Постоянное напряжение питания задано: +15.0\нет инверсии)",
               R"(ТС-B: Параметры звонка заданы: 25.0Гц\3.0%\1.000с\5.000с)",
               R"(ТС-B: Постоянное напряжение питания задано: +15.0\нет инверсии)",
               R"(РЛ-A: Код реле = 0X7B. Коммутатор Krato в режим: "14:T2B->T2A" : коммутируемый )"
               "канал",
               R"(РЛ-B: Код реле = 0X7B. Коммутатор Krato в режим: "14:T2B->T2A" : коммутируемый )"
               "канал",
               R"(ТС-A: Постоянное напряжение питания задано: +48.0\нет инверсии)",
               "РЛ-A: Код реле = 0X7A. Восстановление штатного режима работы",
               R"(ТС-B: Постоянное напряжение питания задано: -48.0\нет инверсии)",
               "РЛ-B: Код реле = 0X7A. Восстановление штатного режима работы"},
     .checked = {"nPSTN", "Krato2", "AB", "T2BT2A2"}},
    {.name = "Vf2CrossConnectionWithoutControlModeOnlySavesTheCodes",
     .mode = M::VF2,
     .clicks = {"T2AT2B1"},
     .a = {"relays 107"},
     .b = {"relays 107"},
     .lines = {R"(РЛ-A: Код реле = 0X6B. Коммутатор Krato в режим: "46:T2A->T2B" : )"
               "двухпроводный канал ТЧ",
               R"(РЛ-B: Код реле = 0X6B. Коммутатор Krato в режим: "46:T2A->T2B" : )"
               "двухпроводный канал ТЧ"},
     .blue = {"T2A"},
     .red = {"T2B"},
     .warning = " 46",
     .checked = {"nTF2", "Krato2", "AB", "T2AT2B1"},
     .active = true,
     .side = 2},
    {.name = "Ll4RefusesEveryPoint",
     .mode = M::LL4,
     .clicks = {"T2T3600A", "T2AVF4", "T2BT2A1"},
     .dialogs = {kWarningBox, kWarningBox, kWarningBox},
     .checked = {"nLL4", "Krato2", "N15"}},
    {.name = "PointOfNoModeIsRefused",
     .mode = M::VF4,
     .clicks = {"T2T6600B3"},
     .dialogs = {kWarningBox},
     .checked = {"nTF4", "Krato2", "N15"}},
    {.name = "DirectControlOfBOnly",
     .mode = M::VF4,
     .clicks = {"Man"},
     .scripts = {{Act::Type("Edit2", "0x30"), Act::Click("OK")}, {Act::Click("Да")}},
     .b = {"relays 48"},
     .lines = {"РЛ-B: Код реле = 0X30. Прямое управление реле"},
     .dialogs = {kRelayDialog, kConfirmation},
     .warning = " ?",
     .checked = {"nTF4", "Krato2", "Man"},
     .active = true,
     .side = 1},
    {.name = "DirectControlInLl4",
     .mode = M::LL4,
     .clicks = {"Man", "N15"},
     .scripts = {{Act::Type("Edit1", "5"), Act::Click("OK")}, {Act::Click("Да")}},
     .a = {"relays 5", "relays 1"},
     .b = {"relays 1"},
     .lines = {"РЛ-A: Код реле =  0X5. Прямое управление реле",
               "РЛ-A: Код реле =  0X1. Восстановление штатного режима работы",
               "РЛ-B: Код реле =  0X1. Восстановление штатного режима работы"},
     .dialogs = {kRelayDialog, kConfirmation},
     .checked = {"nLL4", "Krato2", "Man"}},
    {.name = "DirectControlDeclinedSendsNothing",
     .mode = M::VF4,
     .clicks = {"Man"},
     .scripts = {{Act::Type("Edit1", "0x30"), Act::Click("OK")}, {Act::Click("Нет")}},
     .dialogs = {kRelayDialog, kConfirmation},
     .checked = {"nTF4", "Krato2", "N15"}},
    {.name = "DirectControlEndsThePointInForceFirst",
     .mode = M::VF2,
     .clicks = {"T2T440A", "Man"},
     .scripts = {{Act::Type("Edit2", "0x30"), Act::Click("OK")}, {Act::Click("Да")}},
     .a = kRest0 + Strings{"relays 73"} + kRest2 + Strings{"relays 106"},
     .b = {"relays 0", "relays 106", "relays 48"},
     .lines = {"АЛ-A: Длина абонентской линии задана: 0.0км", kT2T440AReport,
               "РЛ-B: Код реле =    0.", "АЛ-A: Длина абонентской линии задана: 2.0км",
               "РЛ-A: Код реле = 0X6A. Восстановление штатного режима работы",
               "РЛ-B: Код реле = 0X6A. Восстановление штатного режима работы",
               "РЛ-B: Код реле = 0X30. Прямое управление реле"},
     .dialogs = {kRelayDialog, kConfirmation},
     .warning = " ?",
     .checked = {"nTF2", "Krato2", "T2T440A", "Man"},
     .active = true,
     .side = 1},
    {.name = "ModeChangeWhileAPointIsConnected",
     .mode = M::VF4,
     .clicks = {"T2AVF4", "nTF2"},
     .a = kRest0 + Strings{"relays 40"},
     .b = kRest0 + Strings{"relays 40"},
     .lines = kVf4Equipment + Strings{kT2AVf4Report, "РЛ-B: Код реле = 0X28."},
     .dialogs = {kWarningBox},
     .red = {"T2A"},
     .warning = " 6",
     .checked = {"nTF4", "CVF4", "T2AVF4", "N15"},
     .active = true,
     .side = 2,
     .saved = kVf4Saved},
    {.name = "ControlOffWhileOffDoesNothing",
     .mode = M::VF4,
     .clicks = {"Krato2", "N15"},
     .checked = {"nTF4", "Krato2", "N15"}},
};

class ControlCaseTest : public testing::TestWithParam<ControlCase> {};

TEST_P(ControlCaseTest, EndsAsExpected) {
  const ControlCase& c = GetParam();
  ControlRig rig(c.mode, c.lines_km[kA], c.lines_km[kB], c.numbers);
  for (const Script& script : c.scripts) rig.operatorServices.ScriptDialog(script);

  for (const char* item : c.clicks) rig.Click(item);

  EXPECT_EQ(rig.Received(kA), c.a);
  EXPECT_EQ(rig.Received(kB), c.b);
  EXPECT_EQ(rig.Lines(), c.lines);
  EXPECT_EQ(rig.operatorServices.ShownDialogs(), c.dialogs);
  EXPECT_EQ(rig.Marked(kBlue), c.blue);
  EXPECT_EQ(rig.Marked(kRed), c.red);
  EXPECT_EQ(rig.WarningChannel(), c.warning);
  EXPECT_EQ(rig.Checked(), c.checked);
  EXPECT_EQ(rig.window->ControlState.Active, c.active);
  if (c.active) {
    EXPECT_EQ(rig.window->ControlState.Side, c.side);
  }
  EXPECT_EQ(rig.Saved(), c.saved);
  EXPECT_EQ(rig.window->OperatingMode, c.mode);
  EXPECT_EQ(rig.operatorServices.Beeps(), 0);
}

INSTANTIATE_TEST_SUITE_P(Cases, ControlCaseTest, testing::ValuesIn(kControlCases),
                         [](const testing::TestParamInfo<ControlCase>& info) {
                           return std::string(info.param.name);
                         });

// ---------------------------------------------------------------------------------------------
// Every point item in every mode: refused where it is not allowed; elsewhere connected and then
// ended by "Режим контроля выключен", after which modules, records and control state are as
// before.

enum class S { kA, kB, kEquipment, kCross };  // the point's side and kind

struct CodeRule {
  int fixed;
  int kept;  // code = fixed | (code in force & kept)
};

constexpr char kSwitchLead[] = "Коммутатор Krato в режим: ";
constexpr char kConnectionLead[] = "Подключение Krato в режиме ";

struct PointRow {
  const char* item;
  const char* modes;  // allowed in
  S side;
  CodeRule codes[2] = {};
  // Per channel, what the connection changes: "line" (0 km), "att" (60 dB at the output),
  // "feed" (15 V), "number" (the number 1).
  const char* temporary[2] = {"", ""};
  const char* blue = "";
  const char* red = "";
  int switchChannel = 0;
  const char* report = "";  // the first report after its lead
  const char* lead = kSwitchLead;

  bool AllowedIn(M mode) const {
    std::istringstream names(modes);
    for (std::string name; names >> name;) {
      if (name == OperatingModeName(mode)) return true;
    }
    return false;
  }
  bool Changes(int channel, const std::string& setting) const {
    std::istringstream names(temporary[channel]);
    for (std::string name; names >> name;) {
      if (name == setting) return true;
    }
    return false;
  }
};

std::ostream& operator<<(std::ostream& out, const PointRow& row) { return out << row.item; }

const PointRow kPointRows[] = {
    // clang-format off
    {"T2AVF4", "VF4", S::kEquipment, {{0x28, 0}, {0x28, 0}}, {"line att", "line att"}, "", "T2A",
     6, R"("6 : T2A" : выход тестируемого оборудования, подключённого к RJ45-A)"},
    {"T6BVF4", "VF4", S::kEquipment, {{0x28, 0}, {0x28, 0}}, {"line att", "line att"}, "", "T6B",
     45, R"("45 : T6B" : вход тестируемого оборудования, подключённого к RJ45-A)"},
    {"T2BVF4", "VF4", S::kEquipment, {{0x28, 0}, {0x28, 0}}, {"line att", "line att"}, "", "T2B",
     38, R"("38 : T2B" : выход тестируемого оборудования, подключённого к RJ45-B)"},
    {"T6AVF4", "VF4", S::kEquipment, {{0x28, 0}, {0x28, 0}}, {"line att", "line att"}, "", "T6A",
     13, R"("13 : T6A" : вход тестируемого оборудования, подключённого к RJ45-A)"},
    {"T2AVF2", "VF2", S::kEquipment, {{0x08, 0}, {0x08, 0}}, {"line", "line"}, "", "T2A",
     6, R"("6 : T2A" : вх/вых. тестируемого оборудования, подключённого к RJ12-A)"},
    {"T2BVF2", "VF2", S::kEquipment, {{0x08, 0}, {0x08, 0}}, {"line", "line"}, "", "T2B",
     38, R"("38 : T2B" : вх/вых. тестируемого оборудования, подключённого к RJ12-B)"},
    {"T2APSTN", "PSTN", S::kEquipment, {{0x10, 0}, {0x10, 0}}, {"line", "line number"}, "", "T2A",
     6, R"("6 : T2A" : вх/вых. тестируемого оборудования, подключённого к RJ12-A)"},
    {"T2BPSTN", "PSTN", S::kEquipment, {{0x10, 0}, {0x10, 0}}, {"line number", "line"}, "", "T2B",
     38, R"("38 : T2B" : вх/вых. тестируемого оборудования, подключённого к RJ12-B)"},
    {"T2T3600A", "PSTN VF2 VF24 VF4", S::kA, {{0x09, 2}, {0, 0}}, {"", ""}, "T2A", "T3A",
     0, R"("0 : T2A-T3A/600 Ом" : АЛ)", kConnectionLead},
    {"T2T440A", "PSTN VF2 VF24", S::kA, {{0x49, 0}, {0, 0}}, {"line", ""}, "T2A", "T4A",
     1, R"("1 : T2A-T4A/40 kOм" : ДифС)"},
    {"T8T3600A", "PSTN VF2 VF24", S::kA, {{0x49, 0}, {0, 0}}, {"", ""}, "T8A", "T3A",
     2, R"("2 : T8A-T3A/600 Oм" : ДифС)"},
    {"T8T440A1", "PSTN VF2 VF24", S::kA, {{0x09, 0}, {0, 0}}, {"", ""}, "T8A", "T4A",
     3, R"("3 : T8A-T4A/40 kOм" : ДифС=600 Ом)"},
    {"T8T440A2", "PSTN VF2 VF24", S::kA, {{0x48, 0}, {0, 0}}, {"line", ""}, "T8A", "T4A",
     3, R"("3 : T8A-T4A/40 kOм" : ДифС=нагрузка)"},
    {"T2T5600A", "PSTN VF2 VF24 VF4", S::kA, {{0, 0}, {0, 0}}, {"line", ""}, "T2A", "T5A",
     4, R"("4 : T2A-T5A/600 Oм" : ТЧ)"},
    {"T2T5600A2", "PSTN", S::kA, {{0x58, 2}, {0, 0}}, {"", ""}, "T2A", "T5A",
     4, R"("4 : T2A-T5A/600 Oм" : АЛ-ТС-ДифС-ТЧ)"},
    {"T2T6600A1", "VF24 VF4", S::kA, {{0x01, 4}, {0, 0}}, {"line", ""}, "T2A", "T6A",
     5, R"("5 : T2A-T6A/600 Oм" : АЛ)"},
    {"T2T6600A2", "VF24 VF4", S::kA, {{0x01, 6}, {0, 0}}, {"", ""}, "T2A", "T6A",
     5, R"("5 : T2A-T6A/600 Oм" : АЛ-ТЧ-АЛ)"},
    {"T2T6600A3", "VF24", S::kA, {{0x49, 6}, {0, 0}}, {"", ""}, "T2A", "T6A",
     5, R"("5 : T2A-T6A/600 Oм" : АЛ-ДифС-ТЧ-АЛ)"},
    {"T2A", "PSTN VF2 VF24 VF4", S::kA, {{0x01, 2}, {0, 0}}, {"", ""}, "", "T2A",
     6, R"("6 : T2A" : вход АЛ)"},
    {"T3A1", "PSTN VF2 VF24 VF4", S::kA, {{0x89, 2}, {0, 0}}, {"", "line"}, "", "T3A",
     9, R"("9 : T3A" : выход АЛ)"},
    {"T3A2", "PSTN", S::kA, {{0x11, 0}, {0, 0}}, {"", ""}, "", "T3A",
     9, R"("9 : T3A" : вход ТС)"},
    {"T3A3", "PSTN VF2 VF24", S::kA, {{0x49, 0}, {0, 0}}, {"", ""}, "", "T3A",
     9, R"("9 : T3A" : вх/вых ДифС)"},
    {"T4A1", "PSTN VF2 VF24 VF4", S::kA, {{0x01, 0}, {0, 0}}, {"", ""}, "", "T4A",
     10, R"("10 : T4A" : вход ТЧ)"},
    {"T4A2", "PSTN VF2 VF24", S::kA, {{0x19, 0}, {0, 0}}, {"", ""}, "", "T4A",
     10, R"("10 : T4A" : выход ДифС)"},
    {"T5A1", "PSTN VF2 VF24 VF4", S::kA, {{0x01, 0}, {0, 0}}, {"", "line"}, "", "T5A",
     11, R"("11 : T5A" : выход ТЧ)"},
    {"T5A2", "VF24 VF4", S::kA, {{0x81, 4}, {0, 0}}, {"att", ""}, "", "T5A",
     11, R"("11 : T5A" : вход АЛ-B)"},
    {"T8A", "PSTN VF2 VF24", S::kA, {{0x01, 0}, {0, 0}}, {"", ""}, "", "T8A",
     12, R"("12 : T8A" : вход ДифС)"},
    {"T6A", "VF24 VF4", S::kA, {{0x01, 4}, {0, 0}}, {"", ""}, "", "T6A",
     13, R"("13 : T6A" : выход АЛ-B)"},
    {"T2T3600B", "PSTN VF2 VF24 VF4", S::kB, {{0, 0}, {0x09, 2}}, {"", ""}, "T2B", "T3B",
     32, R"("32 : T2B-T3B/600 Ом" : АЛ)"},
    {"T2T440B", "PSTN VF2", S::kB, {{0, 0}, {0x49, 0}}, {"", "line"}, "T2B", "T4B",
     33, R"("33 : T2B-T4B/40 kOм" : ДифС)"},
    {"T8T3600B", "PSTN VF2", S::kB, {{0, 0}, {0x49, 0}}, {"", ""}, "T8B", "T3B",
     34, R"("34 : T8B-T3B/600 Oм" : ДифС)"},
    {"T8T440B1", "PSTN VF2", S::kB, {{0, 0}, {0x09, 0}}, {"", ""}, "T8B", "T4B",
     35, R"("35 : T8B-T4B/40 kOм" : ДифС=600 Ом)"},
    {"T8T440B2", "PSTN VF2", S::kB, {{0, 0}, {0x48, 0}}, {"", "line"}, "T8B", "T4B",
     35, R"("35 : T8B-T4B/40 kOм" : ДифС=нагрузка)"},
    {"T2T5600B", "PSTN VF2 VF24 VF4", S::kB, {{0, 0}, {0, 0}}, {"", "line"}, "T2B", "T5B",
     36, R"("36 : T2B-T5B/600 Oм" : ТЧ)"},
    {"T2T5600B2", "PSTN", S::kB, {{0, 0}, {0x58, 2}}, {"", ""}, "T2B", "T5B",
     36, R"("36 : T2B-T5B/600 Oм" : АЛ-ТС-ДифС-ТЧ)"},
    {"T2T6600B1", "VF4", S::kB, {{0, 0}, {0x01, 4}}, {"", "line"}, "T2B", "T6B",
     37, R"("37 : T2B-T6B/600 Oм" : АЛ)"},
    {"T2T6600B2", "VF4", S::kB, {{0, 0}, {0x01, 6}}, {"", ""}, "T2B", "T6B",
     37, R"("37 : T2B-T6B/600 Oм" : АЛ-ТЧ-АЛ)"},
    {"T2T6600B3", "", S::kB},
    {"T2B", "PSTN VF2 VF24 VF4", S::kB, {{0, 0}, {0x01, 2}}, {"", ""}, "", "T2B",
     38, R"("38 : T2B" : вход АЛ)"},
    {"T3B1", "PSTN VF2 VF24 VF4", S::kB, {{0, 0}, {0x89, 2}}, {"line", ""}, "", "T3B",
     41, R"("41 : T3B" : выход АЛ)"},
    {"T3B2", "PSTN", S::kB, {{0, 0}, {0x11, 0}}, {"", ""}, "", "T3B",
     41, R"("41 : T3B" : вход ТС)"},
    {"T3B3", "PSTN VF2", S::kB, {{0, 0}, {0x49, 0}}, {"", ""}, "", "T3B",
     41, R"("41 : T3B" : вх/вых ДифС)"},
    {"T4B1", "PSTN VF2 VF24 VF4", S::kB, {{0, 0}, {0x01, 0}}, {"", ""}, "", "T4B",
     42, R"("42 : T4B" : вход ТЧ)"},
    {"T4B2", "PSTN VF2", S::kB, {{0, 0}, {0x19, 0}}, {"", ""}, "", "T4B",
     42, R"("42 : T4B" : выход ДифС)"},
    {"T5B1", "PSTN VF2 VF24 VF4", S::kB, {{0, 0}, {0x01, 0}}, {"line", ""}, "", "T5B",
     43, R"("43 : T5B" : выход ТЧ)"},
    {"T5B2", "VF4", S::kB, {{0, 0}, {0x81, 4}}, {"", "att"}, "", "T5B",
     43, R"("43 : T5B" : вход АЛ-A)"},
    {"T8B", "PSTN VF2", S::kB, {{0, 0}, {0x01, 0}}, {"", ""}, "", "T8B",
     44, R"("44 : T8B" : вход ДифС)"},
    {"T6B", "VF4", S::kB, {{0, 0}, {0x01, 4}}, {"", ""}, "", "T6B",
     45, R"("45 : T6B" : выход АЛ-A)"},
    {"T2BT2A1", "VF2", S::kCross, {{0x69, 6}, {0x69, 6}}, {"", ""}, "T2B", "T2A",
     14, R"("14:T2B->T2A" : двухпроводный канал ТЧ)"},
    {"T2AT2B1", "VF2", S::kCross, {{0x69, 6}, {0x69, 6}}, {"", ""}, "T2A", "T2B",
     46, R"("46:T2A->T2B" : двухпроводный канал ТЧ)"},
    {"T2BT2A2", "PSTN", S::kCross, {{0x79, 6}, {0x79, 6}}, {"feed", "feed"}, "T2B", "T2A",
     14, R"("14:T2B->T2A" : коммутируемый канал)"},
    {"T2AT2B2", "PSTN", S::kCross, {{0x79, 6}, {0x79, 6}}, {"feed", "feed"}, "T2A", "T2B",
     46, R"("46:T2A->T2B" : коммутируемый канал)"},
    // clang-format on
};

std::string CodeText(int code) { return FormatC("%#4X", static_cast<unsigned>(code)); }

Strings Marks(const char* point) { return *point != 0 ? Strings{point} : Strings{}; }

class ControlPointTest : public testing::TestWithParam<PointRow> {
 protected:
  // What the connection must have set, and its reports and marks.
  static void ExpectConnected(ControlRig& rig, const PointRow& row,
                              const ChannelSettings (&before)[2]) {
    TForm1& window = *rig.window;
    int codes[2];
    for (int channel = 0; channel < 2; ++channel) {
      SCOPED_TRACE(ChannelLetter(channel));
      const CodeRule& rule = row.codes[channel];
      codes[channel] = rule.fixed | (before[channel].RelayCode & rule.kept);
      EXPECT_EQ(rig.module[channel].State().RelayCode, codes[channel]);
      const ChannelSettings& current = window.Records.CurrentSettings[channel];
      EXPECT_EQ(current.Line_km, row.Changes(channel, "line") ? 0 : before[channel].Line_km);
      EXPECT_EQ(current.OutAttValue_dB, row.Changes(channel, "att") ? 60 : 0);
      EXPECT_EQ(current.DC_V, row.Changes(channel, "feed") ? 15 : kQuietFeed_V[channel]);
      EXPECT_EQ(current.PhoneNumberLength, row.Changes(channel, "number") ? 1 : 0);
      if (row.Changes(channel, "line")) {
        EXPECT_EQ(rig.module[channel].State().lineLength->Line_km, 0);
      }
      if (row.Changes(channel, "att")) {
        EXPECT_NEAR(rig.module[channel].State().outAttenuator->OutAttValue_dB, 60, 0.5);
      }
      if (row.Changes(channel, "feed")) {
        EXPECT_NEAR(rig.module[channel].State().ringAndFeed->DC_V, 15, 0.5);
      }
    }
    const int first = row.side == S::kB ? kB : kA;
    const int second = 1 - first;
    const auto report = [&](int channel, bool named) {
      return FormatC("РЛ-%c: Код реле = ", ChannelLetter(channel)) + CodeText(codes[channel]) +
             "." + (named ? std::string(" ") + row.lead + row.report : "");
    };
    const Strings lines = rig.Lines();
    ASSERT_GE(lines.size(), 2u);
    EXPECT_EQ(Strings(lines.end() - 2, lines.end()),
              (Strings{report(first, true), report(second, row.side == S::kCross)}));
    EXPECT_EQ(rig.Marked(kBlue), Marks(row.blue));
    EXPECT_EQ(rig.Marked(kRed), Marks(row.red));
    EXPECT_EQ(rig.WarningChannel(), " " + std::to_string(row.switchChannel));
    const int16_t sides[] = {0, 1, 2, 2};
    EXPECT_TRUE(window.ControlState.Active);
    EXPECT_EQ(window.ControlState.Side, sides[static_cast<int>(row.side)]);
    for (const MenuItem* item = window.Form.FindMenuItem(row.item);
         item->Parent()->Parent() != nullptr; item = item->Parent()) {
      EXPECT_TRUE(item->Checked()) << item->Name();
    }
  }

  // Modules and records as before the connection, control mode off with nothing saved.
  static void ExpectRestored(ControlRig& rig, const ChannelSettings (&before)[2]) {
    TForm1& window = *rig.window;
    for (int channel = 0; channel < 2; ++channel) {
      SCOPED_TRACE(ChannelLetter(channel));
      const ChannelSettings& current = window.Records.CurrentSettings[channel];
      EXPECT_EQ(current.RelayCode, before[channel].RelayCode);
      EXPECT_EQ(current.Line_km, before[channel].Line_km);
      EXPECT_EQ(current.OutAttValue_dB, before[channel].OutAttValue_dB);
      EXPECT_EQ(current.DC_V, before[channel].DC_V);
      EXPECT_EQ(current.PhoneNumberLength, before[channel].PhoneNumberLength);
      const emu::ModuleState module = rig.module[channel].State();
      EXPECT_EQ(module.RelayCode, before[channel].RelayCode);
      if (module.lineLength) {
        EXPECT_NEAR(module.lineLength->Line_km, before[channel].Line_km, 1e-6);
      }
      if (module.outAttenuator) {
        EXPECT_NEAR(module.outAttenuator->OutAttValue_dB, 0, 1e-6);
      }
      if (module.ringAndFeed) {
        EXPECT_NEAR(module.ringAndFeed->DC_V, before[channel].DC_V, 0.5);
      }
    }
    EXPECT_FALSE(window.ControlState.Active);
    EXPECT_EQ(rig.Saved(), Strings{});
    EXPECT_EQ(rig.Marked(kBlue), Strings{});
    EXPECT_EQ(rig.Marked(kRed), Strings{});
    EXPECT_EQ(rig.WarningChannel(), "-");
    EXPECT_TRUE(window.Form.FindMenuItem("Krato2")->Checked());
  }
};

TEST_P(ControlPointTest, ConnectsAndRestoresInEveryModeThatAllowsIt) {
  const PointRow& row = GetParam();
  for (const M mode : kModes) {
    SCOPED_TRACE(OperatingModeName(mode));
    ControlRig rig(mode, 2, 2);
    const ChannelSettings before[2] = {rig.window->Records.CurrentSettings[kA],
                                       rig.window->Records.CurrentSettings[kB]};
    rig.Click(row.item);
    if (!row.AllowedIn(mode)) {
      EXPECT_EQ(rig.operatorServices.ShownDialogs(), Strings{kWarningBox});
      EXPECT_TRUE(rig.module[kA].Commands().empty() && rig.module[kB].Commands().empty());
      EXPECT_EQ(rig.Lines(), Strings{});
      EXPECT_FALSE(rig.window->ControlState.Active);
      continue;
    }
    EXPECT_EQ(rig.operatorServices.ShownDialogs(), Strings{});
    ExpectConnected(rig, row, before);
    // Either item ends control mode.
    rig.Click(row.side == S::kEquipment ? "Krato2" : "N15");
    ExpectRestored(rig, before);
    EXPECT_EQ(rig.operatorServices.Beeps(), 0);
  }
}

INSTANTIATE_TEST_SUITE_P(Points, ControlPointTest, testing::ValuesIn(kPointRows),
                         [](const testing::TestParamInfo<PointRow>& info) {
                           return std::string(info.param.item);
                         });

// ---------------------------------------------------------------------------------------------
// Failed relay commands.

// Takes channel's module for absent (every command to it fails) once a protocol line ending in
// text was written.
void LoseModuleAfter(ControlRig& rig, int channel, std::string text) {
  rig.protocol.SetLineListener([&rig, channel, text](const std::string& line) {
    if (line.ends_with(text)) rig.window->Records.CurrentSettings[channel].ModulePresent = 0;
  });
}

void RestoreModule(ControlRig& rig, int channel) {
  rig.protocol.SetLineListener({});
  rig.window->Records.CurrentSettings[channel].ModulePresent = 1;
}

TEST(ControlFailureTest, PointWhoseRelaysFailStaysInControlModeForTheRestore) {
  ControlRig rig(M::VF4, 2, 2);
  LoseModuleAfter(rig, kB, kT2AVf4Report);
  rig.Click("T2AVF4");
  EXPECT_EQ(rig.Lines(),
            (kVf4Equipment +
             Strings{kT2AVf4Report, "РЛ-B: АВАРИЯ! Неудачная попытка переключения реле"}));
  EXPECT_EQ(rig.operatorServices.Beeps(), 1);
  // Nothing is marked and no check mark moves; the settings stay saved.
  EXPECT_EQ(rig.Marked(kRed), Strings{});
  EXPECT_EQ(rig.WarningChannel(), "-");
  EXPECT_EQ(rig.Checked(), (Strings{"nTF4", "Krato2", "N15"}));
  EXPECT_EQ(rig.Saved(), kVf4Saved);
  // Control mode stays on: no operating mode may be entered over the temporary settings.
  EXPECT_TRUE(rig.window->ControlState.Active);
  rig.Click("nTF2");
  EXPECT_EQ(rig.operatorServices.ShownDialogs(), Strings{kWarningBox});

  RestoreModule(rig, kB);
  const size_t before = rig.Lines().size();
  rig.Click("Krato2");
  const Strings lines = rig.Lines();
  EXPECT_EQ(Strings(lines.begin() + static_cast<long>(before), lines.end()), kVf4Restore);
  EXPECT_FALSE(rig.window->ControlState.Active);
  EXPECT_EQ(rig.module[kA].State().RelayCode, 6);
  EXPECT_EQ(rig.module[kB].State().RelayCode, 6);
}

TEST(ControlFailureTest, FailedRestoreResumesFromTheChannelThatFailed) {
  ControlRig rig(M::VF4, 2, 2);
  rig.Click("T2AVF4");
  for (auto& module : rig.module) module.ClearLogs();
  const size_t connected = rig.Lines().size();
  // B's settings are restored; its relay command fails.
  LoseModuleAfter(rig, kB, "АЛ-B: Длина абонентской линии задана: 2.0км");

  rig.Click("Krato2");
  Strings lines = rig.Lines();
  EXPECT_EQ(Strings(lines.begin() + static_cast<long>(connected), lines.end()),
            (Strings{kVf4Restore[0], kVf4Restore[1], kVf4Restore[2], kVf4Restore[3], kVf4Restore[4],
                     "РЛ-B: АВАРИЯ! Неудачная попытка переключения реле"}));
  EXPECT_EQ(rig.operatorServices.Beeps(), 1);
  EXPECT_TRUE(rig.window->ControlState.Active);
  EXPECT_EQ(rig.Saved(), Strings{});
  EXPECT_EQ(rig.Marked(kRed), Strings{"T2A"});
  EXPECT_EQ(rig.WarningChannel(), " 6");
  EXPECT_EQ(rig.Checked(), (Strings{"nTF4", "CVF4", "T2AVF4", "N15"}));

  RestoreModule(rig, kB);
  for (auto& module : rig.module) module.ClearLogs();
  const size_t failed = rig.Lines().size();
  rig.Click("Krato2");
  // Only the relay codes are left to send.
  EXPECT_EQ(rig.Received(kA), Strings{"relays 6"});
  EXPECT_EQ(rig.Received(kB), Strings{"relays 6"});
  lines = rig.Lines();
  EXPECT_EQ(Strings(lines.begin() + static_cast<long>(failed), lines.end()),
            (Strings{kVf4Restore[2], kVf4Restore[5]}));
  EXPECT_FALSE(rig.window->ControlState.Active);
  EXPECT_EQ(rig.Marked(kRed), Strings{});
  EXPECT_EQ(rig.WarningChannel(), "-");
  EXPECT_EQ(rig.Checked(), (Strings{"nTF4", "Krato2", "T2AVF4", "N15"}));
}

TEST(ControlFailureTest, FailedDirectControlKeepsTheModesCodesToRestore) {
  ControlRig rig(M::VF4, 2, 2);
  rig.window->Records.CurrentSettings[kA].ModulePresent = 0;
  rig.operatorServices.ScriptDialog(
      {Act::Type("Edit1", "30"), Act::Type("Edit2", "31"), Act::Click("OK")});
  rig.operatorServices.ScriptDialog({Act::Click("Да")});
  rig.Click("Man");
  EXPECT_EQ(rig.Lines(), Strings{"РЛ-A: АВАРИЯ! Неудачная попытка переключения реле"});
  EXPECT_EQ(rig.operatorServices.Beeps(), 1);
  EXPECT_EQ(rig.Received(kB), Strings{});
  // Control mode is on without marks; the codes to restore are those of the mode, not the ones
  // typed.
  EXPECT_TRUE(rig.window->ControlState.Active);
  EXPECT_EQ(rig.WarningChannel(), "-");
  EXPECT_EQ(rig.Checked(), (Strings{"nTF4", "Krato2", "N15"}));
  EXPECT_EQ(rig.window->ControlState.SavedRelayCode[kA], 6);
  EXPECT_EQ(rig.window->ControlState.SavedRelayCode[kB], 6);

  rig.window->Records.CurrentSettings[kA].ModulePresent = 1;
  rig.Click("N15");
  EXPECT_EQ(rig.Received(kA), Strings{"relays 6"});
  EXPECT_EQ(rig.Received(kB), Strings{"relays 6"});
  EXPECT_FALSE(rig.window->ControlState.Active);
}

// ---------------------------------------------------------------------------------------------
// The marks' walk over the panel's children, and the direct control without its dialog.

// A second label of a point's caption after the panel's own, which the walks never reach: the
// marking stops at the red point when there is no blue one, and after two points otherwise; the
// unmarking likewise.
TEST(ControlMarksTest, WalksStopAfterTheMarkedPoints) {
  ControlRig rig(M::VF2, 2, 2);
  Panel& panel = rig.window->Form.ModePanel(M::VF2);
  Label& secondT2A = panel.AddLabel("SecondT2A", "T2A", {0, 0, 20, 13});
  Label& secondT2B = panel.AddLabel("SecondT2B", "T2B", {0, 0, 20, 13});

  rig.Click("T2AVF2");
  EXPECT_EQ(rig.Marked(kRed), Strings{"T2A"});
  rig.Click("T2AT2B1");  // blue T2A, red T2B
  EXPECT_EQ(rig.Marked(kBlue), Strings{"T2A"});
  EXPECT_EQ(rig.Marked(kRed), Strings{"T2B"});

  for (Label* second : {&secondT2A, &secondT2B}) {
    second->SetColor(kRed);
    second->SetBold(true);
  }
  rig.Click("N15");
  EXPECT_EQ(rig.Marked(kBlue), Strings{});
  EXPECT_EQ(rig.Marked(kRed), (Strings{"T2A", "T2B"}));
  EXPECT_EQ(&panel.Child(panel.ChildCount() - 1), &secondT2B);
}

// Before any point was marked, the unmarking matches no label: LL4's panel has empty labels only
// in its warning, which keeps its look.
TEST(ControlMarksTest, RestoreBeforeAnyMarkLeavesTheWarningsLook) {
  ControlRig rig(M::LL4, 0, 0);
  rig.window->Records.CurrentSettings[kA].ModulePresent = 0;
  rig.operatorServices.ScriptDialog({Act::Type("Edit1", "5"), Act::Click("OK")});
  rig.operatorServices.ScriptDialog({Act::Click("Да")});
  rig.Click("Man");
  rig.window->Records.CurrentSettings[kA].ModulePresent = 1;
  rig.Click("N15");
  EXPECT_FALSE(rig.window->ControlState.Active);
  for (const Label* warning :
       {&rig.window->Form.WarningTitle(M::LL4), &rig.window->Form.WarningBody(M::LL4)}) {
    EXPECT_EQ(warning->Color(), kRed) << warning->Name();
    EXPECT_TRUE(warning->Bold()) << warning->Name();
  }
}

TEST(DirectRelayControlTest, SendsTheCodesThatDifferAsIfConfirmedInTheDialog) {
  ControlRig rig(M::VF2, 2, 2);
  rig.Click("T2T440A");
  for (auto& module : rig.module) module.ClearLogs();
  const size_t connected = rig.Lines().size();

  rig.window->Actions.ControlRelaysDirectly(0x6A, 0x30);
  // The point in force is ended first.
  EXPECT_EQ(rig.Received(kA), kRest2 + Strings{"relays 106"});
  EXPECT_EQ(rig.Received(kB), (Strings{"relays 106", "relays 48"}));
  const Strings lines = rig.Lines();
  EXPECT_EQ(Strings(lines.begin() + static_cast<long>(connected), lines.end()),
            (Strings{"АЛ-A: Длина абонентской линии задана: 2.0км",
                     "РЛ-A: Код реле = 0X6A. Восстановление штатного режима работы",
                     "РЛ-B: Код реле = 0X6A. Восстановление штатного режима работы",
                     "РЛ-B: Код реле = 0X30. Прямое управление реле"}));
  EXPECT_EQ(rig.operatorServices.ShownDialogs(), Strings{});
  EXPECT_TRUE(rig.window->ControlState.Active);
  EXPECT_EQ(rig.window->ControlState.Side, 1);
  EXPECT_EQ(rig.window->ControlState.SavedRelayCode[kB], 0x6A);
  EXPECT_EQ(rig.WarningChannel(), " ?");
  EXPECT_TRUE(rig.window->Form.FindMenuItem("Man")->Checked());

  // Codes already in force: nothing to send, control mode ends.
  rig.window->Krato2Click();
  for (auto& module : rig.module) module.ClearLogs();
  rig.window->Actions.ControlRelaysDirectly(0x6A, 0x6A);
  EXPECT_TRUE(rig.module[kA].Commands().empty() && rig.module[kB].Commands().empty());
  EXPECT_FALSE(rig.window->ControlState.Active);
}

}  // namespace
}  // namespace mirel::test
