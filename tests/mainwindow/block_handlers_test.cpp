// The block buttons against emulated modules, with the operator acting in their dialogs: what
// is applied when, the line's relay values, the station's three parts, and where each dialog
// opens.
#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "commands/file_names.h"
#include "mainwindow/tform1.h"
#include "support/ini_sections.h"
#include "window_on_modules.h"

namespace mirel::test {
namespace {

using Strings = std::vector<std::string>;
using Script = std::vector<DialogAction>;
using M = OperatingMode;

// Plays an operator who clicks block buttons and works the dialogs, then compares what two
// emulated modules received, what the window logged and how often a dialog was shown. The
// table-driven test takes its settings, dialog scripts and expected results from BlockCases();
// three further tests cover the wiring of the blocks, the refill between showings and a close
// request during a showing. Scripts must be queued before the click, because the handler runs its
// whole dialog loop inside the click. The two indices below select a channel in the modules, the
// current settings and the saved relay codes alike.
constexpr int kA = 0;
constexpr int kB = 1;
// Caption of the field in which the scripts choose the subscriber line length; it must match the
// dialog's text exactly.
constexpr char kLines[] = "Длина абонентской линии";
// This button applies and then shows the dialog again, so a script that clicks it is normally
// followed by another one. kApplyAndClose and kClose end the loop.
constexpr char kApply[] = "Установить";
constexpr char kApplyAndClose[] = "Установить и закрыть";
constexpr char kClose[] = "Закрыть";

// One row of the table. The expectations a, b, lines and saved default to empty or zero, so a row
// that leaves one out still checks that nothing was sent, logged or saved there.
struct BlockCase {
  const char* name;
  M mode;  // the panel shown, which holds the button
  const char* button;
  // The settings in force before the click, after QuietChannels(0, 0).
  std::function<void(TForm1&)> arrange;
  // One script per showing, in order. A row with three scripts therefore expects shown to be 3.
  std::vector<Script> scripts;  // what the operator does at each showing of the dialog
  // The commands in the order the module took them. Relay values are decimal here but hexadecimal
  // in the log lines: relays 106 is logged as 0X6A.
  Strings a = {};               // what each module took
  Strings b = {};
  Strings lines = {};
  int shown;                          // showings of the dialog
  std::array<int16_t, 2> saved = {};  // ControlState.SavedRelayCode afterwards
};

// Lets GoogleTest print the row's name in a failure message instead of the raw bytes of the
// struct.
std::ostream& operator<<(std::ostream& out, const BlockCase& c) { return out << c.name; }

// Both helpers return a reference into the window's own records, so an assignment in arrange
// changes the settings the handler will compare with.
ChannelSettings& CurrentA(TForm1& w) { return w.Records.CurrentSettings[kA]; }
ChannelSettings& CurrentB(TForm1& w) { return w.Records.CurrentSettings[kB]; }

// Prepares channel A with two characteristic files. With sections at -1 the files are in use and a
// new file name counts as a change; with 2 the built-in sections apply and the name is ignored.
// The copy other.cma has the same contents as the first file, so the name is the sole difference.
// copy_file without options throws if the target exists, so the working directory must not already
// hold other.cma.
void UseFiles(TForm1& w, float sections) {
  WriteCharacteristicFiles();
  std::filesystem::copy_file(kAmplitudeFile, "other.cma");
  CurrentA(w).FormFiltr_N = sections;
  SetFileName(CurrentA(w).FormFiltrAmp_Name, kAmplitudeFile);
  SetFileName(CurrentA(w).FormFiltrGrD_Name, kGroupDelayFile);
}

// The rows go from dialogs closed without a change, through impairments, hybrid and line, to the
// station. In the line rows bit 0x02 of a module's relay code switches its own line in; in
// four-wire mode the other module gets 0x04 as well. In the station rows ring and feed go to the
// button's own module, while the tone signals go to the other one, and each is followed by a state
// command. That is why the busy tone of station A appears in b.
const std::vector<BlockCase>& BlockCases() {
  static const std::vector<BlockCase> cases = {
      {.name = "CloseAtOnceSendsNothing",
       .mode = M::PSTN,
       .button = "Button1",
       .arrange = [](TForm1&) {},
       .scripts = {{Act::Type("AttValue_dB", "10"), Act::Click(kClose)}},
       .shown = 1},
      {.name = "ClosingTheWindowSendsNothing",
       .mode = M::PSTN,
       .button = "Button7",
       .arrange = [](TForm1&) {},
       .scripts = {{Act::Choose(kLines, "2 км"), Act::CloseWindow()}},
       .shown = 1},
      {.name = "SetWithNothingChangedShowsAgainAndSendsNothing",
       .mode = M::VF2,
       .button = "Button16",
       .arrange = [](TForm1&) {},
       .scripts = {{Act::Click(kApply)}, {Act::Click(kApply)}, {Act::Click(kClose)}},
       .shown = 3},
      {.name = "SetAndCloseWithNothingChangedSendsNothing",
       .mode = M::PSTN,
       .button = "Button6",
       .arrange = [](TForm1&) {},
       .scripts = {{Act::Click(kApplyAndClose)}},
       .shown = 1},
      {.name = "ImpairmentChange",
       .mode = M::VF4,
       .button = "Button26",
       .arrange = [](TForm1&) {},
       .scripts = {{Act::Type("AttValue_dB", "10"), Act::Click(kApplyAndClose)}},
       .a = {"impairments"},
       .lines = {"ТЧ-A: Затухание включено: "
                 "10.0дБ\\0.0дБ\\0.000с\\0.000с\\0.0дБ\\0.000дБ/с\\0.000дБ/с"},
       .shown = 1},
      {.name = "FileNameCountsWhileFilesAreInUse",
       .mode = M::PSTN,
       .button = "Button1",
       .arrange = [](TForm1& w) { UseFiles(w, -1); },
       .scripts = {{Act::Type("АЧХ", "other.cma"), Act::Click(kApplyAndClose)}},
       .a = {"impairments"},
       .lines = {"ТЧ-A: Переприёмные участки включены: файл АЧХ other.cma, ГВП flat.cmd"},
       .shown = 1},
      {.name = "FileNameIsIgnoredWithBuiltInSections",
       .mode = M::PSTN,
       .button = "Button1",
       .arrange = [](TForm1& w) { UseFiles(w, 2); },
       .scripts = {{Act::Type("АЧХ", "other.cma"), Act::Click(kApplyAndClose)}},
       .shown = 1},
      {.name = "HybridChange",
       .mode = M::VF2,
       .button = "Button14",
       .arrange = [](TForm1&) {},
       .scripts = {{Act::Type("Reflect_Code", "5"), Act::Click(kApplyAndClose)}},
       .a = {"hybrid 5"},
       .lines = {"ДФ-A: Код управления затуханием обратного перехода дифсистемы задано: 5"},
       .shown = 1},
      {.name = "AttenuationOnlyKeepsTheRelays",
       .mode = M::PSTN,
       .button = "Button33",
       .arrange =
           [](TForm1& w) {
             CurrentA(w).Line_km = 2;
             // 0x7A already contains the line bit 0x02, which fits a line that is in, so no relays
             // command may follow.
             CurrentA(w).RelayCode = 0x7A;
           },
       .scripts = {{Act::Type("InAttValue_dB", "3"), Act::Click(kApplyAndClose)}},
       .a = {"in-att", "out-att", "line 3"},
       .lines = {"У1-A: Затухание предудлинителя задано: 3.0дБ"},
       .shown = 1},
      {.name = "LineOffWithItsRelayValueClearKeepsTheRelays",
       .mode = M::PSTN,
       .button = "Button8",
       .arrange =
           [](TForm1& w) {
             CurrentA(w).Line_km = 2;
             // 0x78 has the line bit clear although the length is 2 km. Switching the line off
             // would leave the code at 0x78, so the row expects the line command without a relays
             // command.
             CurrentA(w).RelayCode = 0x78;
           },
       .scripts = {{Act::Choose(kLines, "0 км (выключена)"), Act::Click(kApplyAndClose)}},
       .a = {"in-att", "out-att", "line 0"},
       .lines = {"АЛ-A: Длина абонентской линии задана: 0.0км"},
       .shown = 1},
      {.name = "LineOnSwitchesItIn",
       .mode = M::VF2,
       .button = "Button22",
       .arrange = [](TForm1& w) { CurrentB(w).RelayCode = 0x68; },
       .scripts = {{Act::Choose(kLines, "4 км"), Act::Click(kApplyAndClose)}},
       .b = {"in-att", "out-att", "line 4", "relays 106"},
       .lines = {"АЛ-B: Длина абонентской линии задана: 4.0км", "РЛ-B: Код реле = 0X6A"},
       .shown = 1},
      {.name = "LineOffSwitchesItOut",
       .mode = M::VF24,
       .button = "Button28",
       .arrange =
           [](TForm1& w) {
             CurrentB(w).Line_km = 2;
             // Clearing the line bit turns 0x22 into 0x20 and leaves the other bit alone. The
             // module sees this as relays 32, the decimal form.
             CurrentB(w).RelayCode = 0x22;
           },
       .scripts = {{Act::Choose(kLines, "0 км (выключена)"), Act::Click(kApplyAndClose)}},
       .b = {"in-att", "out-att", "line 0", "relays 32"},
       .lines = {"АЛ-B: Длина абонентской линии задана: 0.0км", "РЛ-B: Код реле = 0X20"},
       .shown = 1},
      {.name = "FourWireLineOfAInAndOut",
       .mode = M::VF4,
       .button = "Button35",
       .arrange = [](TForm1&) {},
       .scripts = {{Act::Choose(kLines, "2 км"), Act::Click(kApply)},
                   {Act::Choose(kLines, "0 км (выключена)"), Act::Click(kApplyAndClose)}},
       .a = {"in-att", "out-att", "line 3", "relays 2", "in-att", "out-att", "line 0", "relays 0"},
       .b = {"relays 4", "relays 0"},
       .lines = {"АЛ-A: Длина абонентской линии задана: 2.0км", "РЛ-A: Код реле =  0X2",
                 "РЛ-B: Код реле =  0X4", "АЛ-A: Длина абонентской линии задана: 0.0км",
                 "РЛ-A: Код реле =    0", "РЛ-B: Код реле =    0"},
       .shown = 2},
      {.name = "FourWireLineOfBSendsAFirst",
       .mode = M::VF4,
       .button = "Button38",
       .arrange = [](TForm1&) {},
       .scripts = {{Act::Choose(kLines, "1 км"), Act::Click(kApplyAndClose)}},
       .a = {"relays 4"},
       .b = {"in-att", "out-att", "line 2", "relays 2"},
       .lines = {"АЛ-B: Длина абонентской линии задана: 1.0км", "РЛ-A: Код реле =  0X4",
                 "РЛ-B: Код реле =  0X2"},
       .shown = 1},
      {.name = "FourWireLengthChangeKeepsTheRelays",
       .mode = M::VF4,
       .button = "Button36",
       .arrange =
           [](TForm1& w) {
             CurrentB(w).Line_km = 1;
             // With the line of B in, module A holds 4 and module B holds 2. Going from 1 km to 2
             // km leaves both codes right, so just the length is sent.
             CurrentA(w).RelayCode = 4;
             CurrentB(w).RelayCode = 2;
           },
       .scripts = {{Act::Choose(kLines, "2 км"), Act::Click(kApplyAndClose)}},
       .b = {"in-att", "out-att", "line 3"},
       .lines = {"АЛ-B: Длина абонентской линии задана: 2.0км"},
       .shown = 1},
      {.name = "ControlModeSavesTheLineValue",
       .mode = M::PSTN,
       .button = "Button9",
       .arrange =
           [](TForm1& w) {
             // In control mode a line change must also reach the saved relay code. The live code
             // and the saved one are worked out separately: the module gets relays 2, while the
             // saved 0x78 becomes 0x7A.
             w.ControlState.Active = true;
             w.ControlState.SavedRelayCode[kA] = 0x78;
             // Channel B's saved code must still be 0x78 afterwards, which shows that a PSTN line
             // change touches its own channel alone.
             w.ControlState.SavedRelayCode[kB] = 0x78;
           },
       .scripts = {{Act::Choose(kLines, "0.5 км"), Act::Click(kApplyAndClose)}},
       .a = {"in-att", "out-att", "line 1", "relays 2"},
       .lines = {"АЛ-A: Длина абонентской линии задана: 0.5км", "РЛ-A: Код реле =  0X2"},
       .shown = 1,
       .saved = {0x7A, 0x78}},
      {.name = "ControlModeSavesTheLineValueAlsoWhenTheRelaysFail",
       .mode = M::PSTN,
       .button = "Button7",
       .arrange =
           [](TForm1& w) {
             w.ControlState.Active = true;
             // Switching the line off clears bit 0x02 here, so 0x7A is expected to end as 0x78
             // even though the relay command itself fails.
             w.ControlState.SavedRelayCode[kB] = 0x7A;
             CurrentB(w).Line_km = 2;
             CurrentB(w).RelayCode = 0x7A;
             // With the module marked absent, the four commands each log an alarm and none
             // arrives, so b stays empty. A failure does not stop the commands that follow it.
             CurrentB(w).ModulePresent = 0;
           },
       .scripts = {{Act::Choose(kLines, "0 км (выключена)"), Act::Click(kApplyAndClose)}},
       .lines = {"У1-B: АВАРИЯ! Неудачная попытка задания затухания предудлинителя",
                 "У2-B: АВАРИЯ! Неудачная попытка задания затухания постудлинителя",
                 "АЛ-B: АВАРИЯ! Неудачная попытка задания длины абонентской линии",
                 "РЛ-B: АВАРИЯ! Неудачная попытка переключения реле"},
       .shown = 1,
       .saved = {0, 0x78}},
      {.name = "FourWireControlModeSavesBothValuesWithoutACommand",
       .mode = M::VF4,
       .button = "Button48",
       .arrange =
           [](TForm1& w) {
             w.ControlState.Active = true;
             // The line is already in at 1 km, so 2 km changes the length without a relays
             // command. Both saved codes are still written: 2 for A, whose line it is, and 4 for
             // B.
             CurrentA(w).Line_km = 1;
           },
       .scripts = {{Act::Choose(kLines, "2 км"), Act::Click(kApplyAndClose)}},
       .a = {"in-att", "out-att", "line 3"},
       .lines = {"АЛ-A: Длина абонентской линии задана: 2.0км"},
       .shown = 1,
       .saved = {2, 4}},
      {.name = "BusyToneGoesToTheOtherModuleOnly",
       .mode = M::PSTN,
       .button = "Button5",
       .arrange = [](TForm1&) {},
       .scripts = {{Act::Type("BUSY_Hz", "500"), Act::Click(kApplyAndClose)}},
       .b = {"signals", "state 1"},
       .lines = {"ТС-A: Параметры сигнала \"занято\" заданы: "
                 "500.0Гц\\-10.0дБм\\0.0%\\0.350с\\0.350с"},
       .shown = 1},
      {.name = "InversionAloneIsARingAndFeedChange",
       .mode = M::PSTN,
       .button = "Button6",
       .arrange = [](TForm1& w) { w.Form.FindLabel("Label57")->SetText("-48.0 В"); },
       .scripts = {{Act::Click("Инверсия при соединении"), Act::Click(kApplyAndClose)}},
       .b = {"feed -152", "state 1"},
       .lines = {"ТС-B: Постоянное напряжение питания задано: -48.0\\инверсия"},
       .shown = 1},
      {.name = "NumberAloneSendsNothing",
       .mode = M::PSTN,
       .button = "Button5",
       .arrange = [](TForm1&) {},
       .scripts = {{Act::Type("PhoneNumber", "12"), Act::Click(kApplyAndClose)}},
       .lines = {"ТС-A: Телефонный номер задан: 12"},
       .shown = 1},
      {.name = "FailedStationStateNamesTheLineItWasFor",
       .mode = M::PSTN,
       .button = "Button5",
       .arrange = [](TForm1& w) { CurrentB(w).ModulePresent = 0; },
       .scripts = {{Act::Type("Ring_Hz", "50"), Act::Type("Dial_Hz", "500"),
                    Act::Click(kApplyAndClose)}},
       .a = {"feed 150", "state 1"},
       .lines = {"ТС-A: Параметры звонка заданы: 50.0Гц\\3.0%\\1.000с\\5.000с",
                 "ТС-A: АВАРИЯ! Неудачная попытка задания параметров телефонной станции",
                 "АВАРИЯ! Неудачная попытка переустанова состояния ТфОП-B"},
       .shown = 1},
      {.name = "ConnectorDoesNothing",
       .mode = M::PSTN,
       .button = "Button11",
       .arrange = [](TForm1&) {},
       .scripts = {},
       .shown = 0},
  };
  // The table is a function-local static, built at the first call, so the returned reference stays
  // valid for later callers.
  return cases;
}

class BlockHandlerTest : public testing::TestWithParam<BlockCase> {};

// Runs one row from a fresh rig. The mode is set first because the button belongs to that mode's
// panel, and arrange follows QuietChannels so that its values are the ones in force at the click.
TEST_P(BlockHandlerTest, AppliesWhatChanged) {
  const BlockCase& c = GetParam();
  WindowOnModules rig;
  TForm1& window = *rig.window;
  rig.ShowMode(c.mode);
  rig.QuietChannels(0, 0);
  c.arrange(window);
  for (const Script& script : c.scripts) rig.recorder.ScriptDialog(script);

  // Returns once the dialog loop has ended, so everything below looks at the final state.
  rig.ClickBlock(c.button);

  // Whole lists are compared, so an extra, missing or reordered command fails the row.
  EXPECT_EQ(rig.Received(kA), c.a);
  EXPECT_EQ(rig.Received(kB), c.b);
  EXPECT_EQ(rig.Lines(), c.lines);
  EXPECT_EQ(static_cast<int>(rig.recorder.ShownDialogs().size()), c.shown);
  // Checked in every row: outside control mode a line change must leave both saved codes at 0.
  EXPECT_EQ(window.ControlState.SavedRelayCode[kA], c.saved[kA]);
  EXPECT_EQ(window.ControlState.SavedRelayCode[kB], c.saved[kB]);
}

INSTANTIATE_TEST_SUITE_P(Cases, BlockHandlerTest, testing::ValuesIn(BlockCases()),
                         [](const testing::TestParamInfo<BlockCase>& info) {
                           // The name becomes part of the test's name, so it must be unique in the
                           // table and made of letters and digits.
                           return std::string(info.param.name);
                         });

// Every block with settings opens its kind's dialog for its channel, at the channel's place; the
// attenuators open their line's dialog; the connectors open nothing.
TEST(BlockWiringTest, EveryBlockOpensItsDialogAtItsPlace) {
  // left holds the dialog's horizontal position, indexed by the block's channel.
  struct Expected {
    const char* caption;
    int left[2];
  };
  // A kind missing from this map counts as a connector, so a new kind with a dialog needs an entry
  // here. The line and both attenuators share one caption and one pair of positions.
  const std::map<BlockKind, Expected> kinds = {
      {BlockKind::VoiceChannel, {"Установка параметров канала ТЧ", {2, 38}}},
      {BlockKind::Hybrid, {"Установка параметров диф. системы", {42, 320}}},
      {BlockKind::Station, {"Установка параметров телефонной станции", {42, 194}}},
      {BlockKind::Line, {"Установка параметров удлинителей и абонентских линий", {42, 246}}},
      {BlockKind::InAttenuator,
       {"Установка параметров удлинителей и абонентских линий", {42, 246}}},
      {BlockKind::OutAttenuator,
       {"Установка параметров удлинителей и абонентских линий", {42, 246}}},
  };
  WindowOnModules rig;
  TForm1& window = *rig.window;
  // Counts the blocks that opened a dialog. Without it the loop would also pass on empty block
  // lists.
  int handlers = 0;
  for (const M mode : {M::PSTN, M::VF2, M::VF24, M::VF4, M::LL4}) {
    for (const MainForm::Block& block : window.Form.Blocks(mode)) {
      const auto expected = kinds.find(block.kind);
      // The recorder keeps the dialogs of all clicks so far, so a showing is recognised by the
      // list growing by one.
      const size_t before = rig.recorder.ShownDialogs().size();
      // No script is queued for these clicks; the checks at the end expect that such a showing
      // sends nothing to either module.
      block.button->Click();
      const Strings shown = rig.recorder.ShownDialogs();
      if (expected == kinds.end()) {
        EXPECT_FALSE(block.button->HasClickHandler()) << block.button->Name();
        EXPECT_EQ(shown.size(), before) << block.button->Name();
        continue;
      }
      ++handlers;
      // Stops the test on failure, because back() would otherwise give an earlier block's dialog
      // or read an empty list.
      ASSERT_EQ(shown.size(), before + 1) << block.button->Name();
      EXPECT_EQ(shown.back(), expected->second.caption) << block.button->Name();
      const int left = expected->second.left[block.channel];
      // The recorder yields captions, so the dialog object is looked up by its caption to read its
      // position. The explicit element type makes each address a DialogModel pointer.
      for (DialogModel* dialog : std::initializer_list<DialogModel*>{
               &window.Dialogs->CSetSimParm, &window.Dialogs->CSetHybParm,
               &window.Dialogs->CSetPhstParm, &window.Dialogs->CSetRestParm}) {
        if (dialog->Caption() == shown.back()) {
          EXPECT_EQ(dialog->Left(), left) << block.button->Name();
        }
      }
    }
  }
  // 8 ТЧ, 5 ДФ, 2 ТС and 8 АЛ blocks, and the 16 attenuators that share their АЛ's handler.
  EXPECT_EQ(handlers, 39);
  EXPECT_TRUE(rig.module[kA].Commands().empty());
  EXPECT_TRUE(rig.module[kB].Commands().empty());
}

// Each showing opens with the values in force, as the commands quantised them.
TEST(BlockDialogLoopTest, RefillsTheDialogBeforeEveryShowing) {
  WindowOnModules rig;
  TForm1& window = *rig.window;
  rig.ShowMode(M::VF2);
  // The first showing types 1 and applies it, which brings the dialog up again; the second one
  // just closes it.
  rig.recorder.ScriptDialog({Act::Type("InAttValue_dB", "1"), Act::Click(kApply)});
  rig.recorder.ScriptDialog({Act::Click(kClose)});
  rig.ClickBlock("Button42");
  // The field now holds what the second showing was filled with. The typed 1 has become 1.5, the
  // value the command took, so the text was refreshed from the settings and not left as typed.
  EXPECT_EQ(window.Dialogs->CSetRestParm.Find<Field>("InAttValue_dB")->Text(), "1.5");
  EXPECT_EQ(window.Form.FindLabel("Label99")->Text(), "1.5 дБ");
  // A single line shows that the second showing applied nothing more.
  EXPECT_EQ(rig.Lines(), Strings{"У1-A: Затухание предудлинителя задано: 1.5дБ"});
}

// A close request while the dialog is open (the power failed, the operator ended the program)
// shuts the program down, at once or, with a UiActivity, once the handler has returned; the
// handler applies nothing after it.
class CloseWhileShownTest : public testing::TestWithParam<bool> {};

// Runs once without and once with a UiActivity. In both runs the script asks to apply 3 dB, so an
// attenuator command among those received would mean that the handler went on after the close
// request.
TEST_P(CloseWhileShownTest, EndsTheLoopWithoutApplying) {
  const bool held = GetParam();
  WindowOnModules rig;
  TForm1& window = *rig.window;
  UiActivity activity;
  std::vector<std::function<void()>> scheduled;
  if (held) {
    // Stores the release callback instead of running it, so the test decides when the held
    // shutdown may proceed.
    activity.SetScheduler([&](std::function<void()> release) { scheduled.push_back(release); });
    // Both service sets must point to the same activity before the click, as the handler runs
    // inside it.
    rig.services.activity = rig.operatorServices.activity = &activity;
  }
  rig.ShowMode(M::VF4);
  // Closes the main window while the dialog is still up, in the middle of the handler's loop.
  rig.operatorServices.whileShown = [&window] { window.Form.Close(); };
  rig.recorder.ScriptDialog({Act::Type("InAttValue_dB", "3"), Act::Click(kApply)});

  rig.ClickBlock("Button35");
  // The apply button would normally bring a second showing; the close request must end the loop
  // after the first.
  EXPECT_EQ(rig.recorder.ShownDialogs().size(), 1u);
  // When held, nothing has been sent by the time the click returns; otherwise the shutdown command
  // has already gone out.
  EXPECT_EQ(rig.Received(kA), held ? Strings{} : Strings{"shutdown"});
  // Without the activity this list is empty and the loop does nothing.
  for (const auto& release : scheduled) release();

  // Both runs end alike: one shutdown command, no attenuator command, and a single exit with code
  // 0.
  EXPECT_EQ(rig.Received(kA), Strings{"shutdown"});
  EXPECT_EQ(rig.Lines().back(), "Завершение работы программы Mirel");
  EXPECT_EQ(rig.exitCodes, std::vector<int>{0});
}

// Bool() supplies false and then true, which the lambda turns into readable test names.
INSTANTIATE_TEST_SUITE_P(HeldOrNot, CloseWhileShownTest, testing::Bool(),
                         [](const testing::TestParamInfo<bool>& info) {
                           return std::string(info.param ? "HeldByTheActivity" : "AtOnce");
                         });

}  // namespace
}  // namespace mirel::test
