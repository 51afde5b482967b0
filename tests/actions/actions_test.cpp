// The operator actions against two emulated modules: every kind of result each can give, with the
// text its caller shows or sends on, and the flag that tells whether the settings in force differ
// from those the working configuration holds.
#include "actions/actions.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "dialogs/warning_dialog.h"
#include "mainwindow/control_points.h"
#include "mainwindow/tform1.h"
#include "support/action_result_printer.h"
#include "support/ini_sections.h"
#include "support/rig.h"
#include "support/working_configuration.h"

namespace mirel::test {
namespace {

using Strings = std::vector<std::string>;
using Kind = ActionResult::Kind;
constexpr CheckFailure kEndsProgram = CheckFailure::kEndsProgram;

constexpr int kA = 0;
constexpr int kB = 1;

// The main window against both modules in a fresh folder, the working configuration of mode
// applied; what the modules took and the protocol said until then is forgotten.
class ActionsRig {
 public:
  explicit ActionsRig(const char* mode)
      : rig{{.moduleA = true,
             .moduleB = true,
             .folder = RigFolder::kConfiguration,
             .mode = mode,
             .start = RigStart::kWindowIdentified}} {
    EXPECT_TRUE(window.LoadMainWindowSettings(ReadConfiguration(kConfigurationFile)).IsDone());
    EXPECT_TRUE(window.ApplyConfigurationFile(ReadIniFile(kConfigurationFile)).IsDone());
    Forget();
  }

  void Forget() {
    for (auto& module : rig.module) module.ClearLogs();
    from = rig.protocol.Lines().size();
  }
  Strings NewLines() const { return rig.Lines(from); }
  bool ModulesTookNothing() const {
    return rig.module[kA].Commands().empty() && rig.module[kB].Commands().empty();
  }
  void LoseModule(int channel) { window.Records.CurrentSettings[channel].ModulePresent = 0; }

  Rig rig;
  TForm1& window = *rig.window;
  Actions& actions = window.Actions;
  size_t from = 0;
};

const ControlPoint& Point(const char* item) { return *FindControlPoint(item); }

// The working configuration of VF4 with channel A's nonlinear distortion out of range.
std::string ConfigurationOutOfRange() {
  std::string text = WorkingConfiguration("VF4");
  const std::string key = "NonLin_percent=0.0";
  return text.replace(text.find(key), key.size(), "NonLin_percent=9.0");
}

// The channel's settings in force with one change.
ChannelSettings Changed(Actions& actions, int channel,
                        const std::function<void(ChannelSettings&)>& change) {
  ChannelSettings settings = actions.SettingsInForce(channel);
  change(settings);
  return settings;
}

// ---------------------------------------------------------------------------------------------
// Results.

struct ResultCase {
  const char* name;
  const char* mode;
  std::function<void(ActionsRig&)> arrange;
  std::function<ActionResult(Actions&)> act;
  ActionResult expected;
};

std::ostream& operator<<(std::ostream& out, const ResultCase& c) { return out << c.name; }

const std::vector<ResultCase>& ResultCases() {
  const auto nothing = [](ActionsRig&) {};
  static const std::vector<ResultCase> cases = {
      {"ModeEntered", "VF4", nothing, [](Actions& a) { return a.EnterMode(OperatingMode::VF2); },
       ActionResult::Done()},
      {"NothingToApply", "PSTN", nothing,
       [](Actions& a) { return a.ApplyStation(kA, a.StationSettingsInForce(kA)); },
       ActionResult::Done()},
      {"ModeChangeWhileAPointIsConnected", "VF4",
       [](ActionsRig& r) { EXPECT_TRUE(r.actions.ConnectTestPoint(Point("T2AVF4")).IsDone()); },
       [](Actions& a) { return a.EnterMode(OperatingMode::PSTN); },
       ActionResult::Refused(kControlModeWarning)},
      {"PointOutsideItsModes", "LL4", nothing,
       [](Actions& a) { return a.ConnectTestPoint(Point("T2AVF4")); },
       ActionResult::Refused(kControlModeWarning)},
      {"GroupWhoseBlockTheModeLacks", "LL4", nothing,
       [](Actions& a) {
         return a.ApplyImpairments(kA, Changed(a, kA, [](auto& s) { s.AttValue_dB = 20; }));
       },
       ActionResult::Refused("mode LL4 has no ТЧ block of channel A")},
      {"StationOutsideTheSwitchedLine", "VF4", nothing,
       [](Actions& a) { return a.ApplyStation(kB, a.StationSettingsInForce(kB)); },
       ActionResult::Refused("mode VF4 has no ТС block of channel B")},
      {"HybridOfAModuleLost", "PSTN", [](ActionsRig& r) { r.LoseModule(kB); },
       [](Actions& a) { return a.ApplyHybrid(kB, 5); },
       ActionResult{Kind::kCommandFailed,
                    "ДФ-B: АВАРИЯ! Неудачная попытка задания кода затухания дифсистемы"}},
      {"DirectRelaysOfAModuleLost", "VF4", [](ActionsRig& r) { r.LoseModule(kB); },
       [](Actions& a) { return a.ControlRelaysDirectly(6, 7); },
       ActionResult{Kind::kCommandFailed, "РЛ-B: АВАРИЯ! Неудачная попытка переключения реле"}},
      {"ModeWithAModuleLostNamesTheFirstFailure", "VF4", [](ActionsRig& r) { r.LoseModule(kA); },
       [](Actions& a) { return a.EnterMode(OperatingMode::VF2); },
       ActionResult{Kind::kCommandFailed, "ТЧ-A: АВАРИЯ! Неудачная попытка задания затухания"}},
      {"CharacteristicFileMissing", "VF4", nothing,
       [](Actions& a) {
         return a.ApplyImpairments(kA, Changed(a, kA, [](auto& s) {
                                     s.FormFiltr_N = kSectionFilesInUse;
                                     SetFileName(s.FormFiltrAmp_Name, "gone.cma");
                                     SetFileName(s.FormFiltrGrD_Name, "gone.cmd");
                                   }));
       },
       ActionResult::FileRefused(
           "ТЧ-A: АВАРИЯ! Файл характеристики АЧХ переприёмных участков не может быть открыт")},
      {"LoadOfAMissingFile", "VF4", nothing,
       [](Actions& a) {
         return a.LoadConfiguration(ReadConfiguration("missing.ini"), kEndsProgram);
       },
       ActionResult::FileMissing("missing.ini")},
      {"LoadOfAValueOutOfRange", "VF4",
       [](ActionsRig&) { WriteFileBytes("bad.ini", ConfigurationOutOfRange()); },
       [](Actions& a) { return a.LoadConfiguration(ReadConfiguration("bad.ini"), kEndsProgram); },
       ActionResult::FileRefused("INI: АВАРИЯ! Коэффициент нелинейных искажений ТЧ "
                                 "(NonLin_percent) в INI-файле вне разрешённого диапазона")},
      {"SaveIntoAReadOnlyFile", "VF4",
       [](ActionsRig&) {
         WriteFileBytes("locked.ini", "");
         chmod("locked.ini", 0444);
       },
       [](Actions& a) { return a.SaveConfiguration("locked.ini"); },
       ActionResult::FileRefused(
           "АВАРИЯ! Ошибка записи в секцию [WindowsParam] файла конфигурации locked.ini")},
  };
  return cases;
}

class ActionResultTest : public testing::TestWithParam<ResultCase> {};

// A refusal and a missing file change nothing; a failure's text is the alarm line the protocol
// shows.
TEST_P(ActionResultTest, TellsWhatHappened) {
  const ResultCase& c = GetParam();
  ActionsRig r(c.mode);
  c.arrange(r);
  r.Forget();
  EXPECT_EQ(c.act(r.actions), c.expected);
  switch (c.expected.kind) {
    case Kind::kRefused:
    case Kind::kFileMissing:
      EXPECT_TRUE(r.ModulesTookNothing());
      EXPECT_EQ(r.NewLines(), Strings{});
      break;
    case Kind::kCommandFailed:
    case Kind::kFileRefused:
      EXPECT_THAT(r.NewLines(), testing::Contains(c.expected.text));
      break;
    case Kind::kDone:
      break;
  }
  EXPECT_EQ(r.rig.operatorServices.ShownDialogs(), Strings{}) << "an action shows no window";
}

INSTANTIATE_TEST_SUITE_P(Cases, ActionResultTest, testing::ValuesIn(ResultCases()),
                         [](const auto& info) { return std::string(info.param.name); });

// A value that fails its check ends the program, as the operator's load does.
TEST(ActionLoadTest, AFileRefusedByItsChecksEndsTheProgram) {
  ActionsRig r("VF4");
  WriteFileBytes("bad.ini", ConfigurationOutOfRange());
  EXPECT_EQ(r.actions.LoadConfiguration(ReadConfiguration("bad.ini"), kEndsProgram).kind,
            Kind::kFileRefused);
  EXPECT_EQ(r.rig.exitCodes, std::vector<int>{kExitConfigurationRefused});
}

// ---------------------------------------------------------------------------------------------
// The settings changed since the working configuration was last loaded or saved.

struct ChangedCase {
  const char* name;
  std::function<void(ActionsRig&)> steps;
  bool changed;
};

std::ostream& operator<<(std::ostream& out, const ChangedCase& c) { return out << c.name; }

void ChangeAttenuation(ActionsRig& r) {
  EXPECT_TRUE(
      r.actions.ApplyImpairments(kA, Changed(r.actions, kA, [](auto& s) { s.AttValue_dB = 20; }))
          .IsDone());
}

const std::vector<ChangedCase>& ChangedCases() {
  static const std::vector<ChangedCase> cases = {
      {"AtStart", [](ActionsRig&) {}, false},
      {"TheModeInForce", [](ActionsRig& r) { r.actions.EnterMode(OperatingMode::VF4); }, false},
      {"AnotherMode", [](ActionsRig& r) { r.actions.EnterMode(OperatingMode::VF2); }, true},
      {"AnApplyWithNothingToSend",
       [](ActionsRig& r) { r.actions.ApplyImpairments(kA, r.actions.SettingsInForce(kA)); }, false},
      {"AnApplyThatSends", ChangeAttenuation, true},
      {"AnApplyThatFails",
       [](ActionsRig& r) {
         r.LoseModule(kA);
         r.actions.ApplyLine(kA, Changed(r.actions, kA, [](auto& s) { s.InAttValue_dB = 3; }));
       },
       true},
      {"ARefusedAction",
       [](ActionsRig& r) { r.actions.ApplyStation(kA, r.actions.StationSettingsInForce(kA)); },
       false},
      {"ADirectControlWithTheCodesInForce",
       [](ActionsRig& r) { r.actions.ControlRelaysDirectly(6, 6); }, false},
      {"ADirectControl", [](ActionsRig& r) { r.actions.ControlRelaysDirectly(6, 7); }, true},
      {"ATestPoint", [](ActionsRig& r) { r.actions.ConnectTestPoint(Point("T2AVF4")); }, true},
      {"ATestPointReleasedAfterASave",
       [](ActionsRig& r) {
         r.actions.ConnectTestPoint(Point("T2AVF4"));
         r.actions.SaveConfiguration(kConfigurationFile);
         r.actions.ControlOff();
       },
       true},
      {"SavedIntoTheWorkingConfiguration",
       [](ActionsRig& r) {
         ChangeAttenuation(r);
         r.actions.SaveConfiguration(kConfigurationFile);
       },
       false},
      {"SavedIntoItByItsFullName",
       [](ActionsRig& r) {
         ChangeAttenuation(r);
         r.actions.SaveConfiguration((std::filesystem::current_path() / "mirel.ini").string());
       },
       false},
      {"SavedIntoAnotherFile",
       [](ActionsRig& r) {
         ChangeAttenuation(r);
         r.actions.SaveConfiguration("other.ini");
       },
       true},
      {"PartlySaved",
       [](ActionsRig& r) {
         ChangeAttenuation(r);
         r.actions.SaveChannelSettings(kA);
         r.actions.SaveWindowPositions();
       },
       true},
      {"ASaveThatFailed",
       [](ActionsRig& r) {
         ChangeAttenuation(r);
         chmod(kConfigurationFile, 0444);
         EXPECT_EQ(r.actions.SaveConfiguration(kConfigurationFile).kind, Kind::kFileRefused);
       },
       true},
      {"TheWorkingConfigurationLoaded",
       [](ActionsRig& r) {
         ChangeAttenuation(r);
         r.actions.LoadConfiguration(ReadConfiguration(kConfigurationFile), kEndsProgram);
       },
       false},
      {"AnotherFileLoaded",
       [](ActionsRig& r) {
         WriteFileBytes("other.ini", ReadFileBytes(kConfigurationFile));
         r.actions.LoadConfiguration(ReadConfiguration("other.ini"), kEndsProgram);
       },
       true},
  };
  return cases;
}

class SettingsChangedTest : public testing::TestWithParam<ChangedCase> {};

TEST_P(SettingsChangedTest, FollowsWhatIsInForce) {
  ActionsRig r("VF4");
  GetParam().steps(r);
  EXPECT_EQ(r.actions.SettingsChanged(), GetParam().changed);
}

INSTANTIATE_TEST_SUITE_P(Steps, SettingsChangedTest, testing::ValuesIn(ChangedCases()),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace mirel::test
