// The main window's close box after the operator changed the settings, through the real windows:
// the question box with its buttons, "Отмена" that keeps the program, "Нет" that ends it without
// saving. The box's picture is pictures/question-save-settings.png.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <string>
#include <vector>

#include "gui_test_support.h"
#include "platform/ini_file.h"
#include "program_rig.h"

namespace mirel {
namespace {

struct ShownBox {
  QString title;
  QString text;
  QStringList buttons;
  QString defaultButton;
};

TEST(ExitQuestionWindowTest, TheCloseBoxAsksAndEachAnswerDoesWhatItSays) {
  test::ProgramRig rig;
  ASSERT_TRUE(rig.Started()) << "the emulated modules were not identified";
  rig.EnterMode(OperatingMode::VF4);  // the demo's configuration starts in PSTN
  ASSERT_TRUE(rig.core.Actions.SettingsChanged());

  std::vector<ShownBox> shown;
  QString answer;
  test::OnShow<QMessageBox> operatorAnswers([&](QMessageBox& box) {
    ShownBox seen{box.windowTitle(), box.text(), {}, box.defaultButton()->text()};
    for (QAbstractButton* button : box.buttons()) seen.buttons << button->text();
    seen.buttons.sort();
    shown.push_back(seen);
    if (shown.size() == 1) test::ProgramRig::Save(box, "question-save-settings");
    for (QAbstractButton* button : box.buttons()) {
      if (button->text() == answer) QTest::mouseClick(button, Qt::LeftButton);
    }
  });

  answer = QStringLiteral("Отмена");
  rig.mainWindow->close();
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].title, QStringLiteral("Mirel"));
  EXPECT_EQ(shown[0].text, QStringLiteral("Сохранить параметры в mirel.ini?"));
  EXPECT_EQ(shown[0].buttons,
            (QStringList{QStringLiteral("Да"), QStringLiteral("Нет"), QStringLiteral("Отмена")}));
  EXPECT_EQ(shown[0].defaultButton, QStringLiteral("Да"));
  EXPECT_TRUE(rig.rig.exitCodes.empty());
  EXPECT_TRUE(rig.mainWindow->isVisible());

  answer = QStringLiteral("Нет");
  rig.mainWindow->close();
  EXPECT_EQ(shown.size(), 2u);
  EXPECT_EQ(rig.rig.exitCodes, std::vector<int>{kExitOperator});
  EXPECT_EQ(ReadIniString(kConfigurationFile, "WorkMode", "Mode", ""), "PSTN") << "not saved";
}

}  // namespace
}  // namespace mirel
