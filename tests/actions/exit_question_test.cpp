// The operator's close ("Выход", the close box) with settings that the working configuration does
// not hold: the question, what each answer does, and the close requests that never ask.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "mainwindow/tform1.h"
#include "platform/ini_file.h"
#include "platform/ui_activity.h"
#include "support/rig.h"

namespace mirel::test {
namespace {

using Strings = std::vector<std::string>;

constexpr char kLastLine[] = "Завершение работы программы Mirel";

class ExitQuestionRig {
 public:
  ExitQuestionRig()
      : rig{{.moduleA = true,
             .moduleB = true,
             .folder = RigFolder::kConfiguration,
             .mode = "VF4",
             .start = RigStart::kWindowIdentified}} {
    window.LoadMainWindowSettings(ReadConfiguration(kConfigurationFile));
    window.ApplyConfigurationFile(ReadIniFile(kConfigurationFile));
  }

  // A mode the working configuration does not hold.
  void ChangeSettings() { EXPECT_TRUE(window.Actions.EnterMode(OperatingMode::VF2).IsDone()); }
  std::string SavedMode() const {
    return ReadIniString(kConfigurationFile, "WorkMode", "Mode", "");
  }
  bool Closed() const { return !rig.exitCodes.empty(); }
  size_t Questions() const { return rig.operatorServices.Questions().size(); }
  Strings Lines() const { return rig.Lines(); }

  Rig rig;
  TForm1& window = *rig.window;
};

struct AnswerCase {
  const char* name;
  bool changed;
  std::optional<Answer> answer;  // nothing: not asked
  bool readOnly;                 // mirel.ini cannot be written
  bool closed;
  const char* savedMode;
};

std::ostream& operator<<(std::ostream& out, const AnswerCase& c) { return out << c.name; }

class ExitQuestionTest : public testing::TestWithParam<AnswerCase> {};

TEST_P(ExitQuestionTest, AnswerDecides) {
  const AnswerCase& c = GetParam();
  ExitQuestionRig r;
  if (c.changed) r.ChangeSettings();
  if (c.answer) r.rig.operatorServices.AnswerQuestion(*c.answer);
  if (c.readOnly) chmod(kConfigurationFile, 0444);

  r.window.Form.FindMenuItem("Exit1")->Click();

  EXPECT_EQ(r.Questions(), c.answer ? 1u : 0u);
  if (c.answer) {
    const ShownMessage question = r.rig.operatorServices.Questions().front();
    EXPECT_EQ(question.caption, "Mirel");
    EXPECT_EQ(question.text, "Сохранить параметры в mirel.ini?");
  }
  EXPECT_EQ(r.Closed(), c.closed);
  EXPECT_EQ(r.rig.exitCodes, c.closed ? std::vector<int>{kExitOperator} : std::vector<int>{});
  EXPECT_EQ(r.Lines().back() == kLastLine, c.closed);
  EXPECT_EQ(r.SavedMode(), c.savedMode);
}

INSTANTIATE_TEST_SUITE_P(
    Answers, ExitQuestionTest,
    testing::Values(AnswerCase{"NothingChanged", false, std::nullopt, false, true, "VF4"},
                    AnswerCase{"Yes", true, Answer::kYes, false, true, "VF2"},
                    AnswerCase{"No", true, Answer::kNo, false, true, "VF4"},
                    AnswerCase{"Cancel", true, Answer::kCancel, false, false, "VF4"},
                    AnswerCase{"YesButTheSaveFails", true, Answer::kYes, true, false, "VF4"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ExitQuestionSaveTest, SavesEverythingAsTheSaveAllDoes) {
  ExitQuestionRig r;
  r.ChangeSettings();
  r.rig.operatorServices.AnswerQuestion(Answer::kYes);
  r.window.CloseByOperator();
  const Strings lines = r.Lines();
  EXPECT_NE(
      std::find(lines.begin(), lines.end(), "Запись всех параметров в файл конфигурации mirel.ini"),
      lines.end());
  EXPECT_EQ(lines.back(), kLastLine);
}

TEST(ExitQuestionSaveTest, AFailedSaveKeepsTheProgramWithItsFailureLines) {
  ExitQuestionRig r;
  r.ChangeSettings();
  chmod(kConfigurationFile, 0444);
  r.rig.operatorServices.AnswerQuestion(Answer::kYes);
  r.window.CloseByOperator();
  EXPECT_FALSE(r.Closed());
  EXPECT_EQ(r.Lines().back(),
            "АВАРИЯ! Ошибка записи в секцию [PhStBSetting] файла конфигурации mirel.ini");
  EXPECT_TRUE(r.window.Actions.SettingsChanged());
  // The operator may try again, or leave without saving.
  r.rig.operatorServices.AnswerQuestion(Answer::kNo);
  r.window.CloseByOperator();
  EXPECT_TRUE(r.Closed());
}

// The signals, the power failure and a refused start-up close through the form directly; a
// headless program has no operator to ask.
TEST(ExitQuestionNeverTest, OtherCloseRequestsAndAHeadlessProgramNeverAsk) {
  for (const ExitCode code : {kExitOperator, kExitPowerFailure, kExitConfigurationRefused}) {
    ExitQuestionRig r;
    r.ChangeSettings();
    r.window.Form.Close(code, "reason");
    EXPECT_EQ(r.Questions(), 0u);
    EXPECT_EQ(r.rig.exitCodes, std::vector<int>{code});
  }
  ExitQuestionRig r;
  r.rig.program.headless = true;
  r.ChangeSettings();
  r.window.CloseByOperator();
  EXPECT_EQ(r.Questions(), 0u);
  EXPECT_TRUE(r.Closed());
  EXPECT_EQ(r.SavedMode(), "VF4");
}

// The close box can reach the window while an operation waits: the question comes once the
// operation has returned, never on top of it.
TEST(ExitQuestionWaitTest, IsAskedOnceTheOperationThatWaitsHasReturned) {
  ExitQuestionRig r;
  UiActivity activity;
  r.rig.program.activity = &activity;
  r.ChangeSettings();
  r.rig.operatorServices.AnswerQuestion(Answer::kNo);
  {
    const UiActivity::Scope wait(activity, UiActivity::Kind::kWait);
    r.window.CloseByOperator();
    r.window.CloseByOperator();  // pressed twice: asked once
    EXPECT_EQ(r.Questions(), 0u);
  }
  r.rig.ui.Pump();
  EXPECT_EQ(r.Questions(), 1u);
  EXPECT_TRUE(r.Closed());
}

}  // namespace
}  // namespace mirel::test
