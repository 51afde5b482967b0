// The program's windows coming up against two emulated modules: the main window's first paint
// runs the module start-up, the port strip and the protocol window show it, and the menu item
// " В&ыход " runs the shut-down.
#include <gtest/gtest.h>

#include <QAction>
#include <QDir>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <cstdio>
#include <string>
#include <vector>

#include "gui/main_window.h"
#include "gui/protocol_view.h"
#include "gui/protocol_window.h"
#include "gui/qt_ui_dispatcher.h"
#include "gui_test_support.h"
#include "mainwindow/tform1.h"
#include "support/rig.h"

namespace mirel {
namespace {

using Lines = std::vector<std::string>;

// The window's lines without their time stamps.
Lines ShownTexts(const ProtocolView& view) {
  constexpr qsizetype kStampLength = 21;
  Lines texts;
  for (qsizetype line = 0; line < view.LineCount(); ++line)
    texts.push_back(view.LineText(line).mid(kStampLength).toStdString());
  return texts;
}

// Both windows one above the other in one picture, saved under the build folder.
void SaveWindows(QWidget& top, QWidget& bottom, const QString& folder, const QString& name) {
  const QPixmap upper = top.grab();
  const QPixmap lower = bottom.grab();
  QPixmap both(std::max(upper.width(), lower.width()), upper.height() + lower.height());
  both.fill(Qt::darkGray);
  QPainter painter(&both);
  painter.drawPixmap(0, 0, upper);
  painter.drawPixmap(0, upper.height(), lower);
  painter.end();
  QDir().mkpath(folder);
  const QString path = QDir(folder).absoluteFilePath(name + QStringLiteral(".png"));
  std::printf("screenshot %s: %s\n", both.save(path) ? "saved" : "NOT saved",
              path.toStdString().c_str());
}

class StartupWindowTest : public ::testing::Test {
 protected:
  // The build's test folder, where the screenshots go (the test itself runs in a fresh one).
  const QString screenshots = QDir::current().absoluteFilePath(QStringLiteral("screenshots"));
  UiActivity activity;
  QtUiDispatcher ui{activity};
  test::Rig rig{{.moduleA = true,
                 .moduleB = true,
                 .folder = test::RigFolder::kConfiguration,
                 .dispatcher = &ui,
                 .protocolFile = "Protocol.txt"}};
  ProtocolLog& protocol = rig.protocol;
  std::vector<int>& exitCodes = rig.exitCodes;
  ProgramServices& services = rig.program;
};

TEST_F(StartupWindowTest, FirstPaintStartsTheModulesAndExitShutsThemDown) {
  // In the order of the program's entry.
  TForm1 core(services);
  core.ProtocolFormCreate();
  ProtocolWindow protocolWindow(protocol, core.ProtocolPlacement);
  protocolWindow.show();
  core.FormCreate();
  MainWindow mainWindow(core.Form);
  bool started = false;
  mainWindow.onFirstPaint = [&] {
    core.FormPaint();
    started = true;
  };
  mainWindow.onCloseRequested = [&] { core.CloseByOperator(); };
  mainWindow.show();
  ASSERT_TRUE(test::RunEventsUntil([&] { return started; }));

  EXPECT_EQ(mainWindow.windowTitle(), QStringLiteral("Mirel"));
  EXPECT_EQ(protocolWindow.windowTitle(), QStringLiteral("Protocol"));
  EXPECT_EQ(mainWindow.pos(), QPoint(10, 20)) << "the configuration's placement";
  const std::pair<const char*, const char*> strip[] = {
      {"Label1", "COM1"}, {"Label2", "19200"}, {"Label3", "8"},      {"Label4", "N"},
      {"Label5", "1"},    {"Label10", "COM2"}, {"Label11", "19200"}, {"Label12", "8"},
      {"Label13", "N"},   {"Label14", "1"}};
  for (const auto& [name, text] : strip) {
    const QLabel* label = mainWindow.findChild<QLabel*>(name);
    ASSERT_NE(label, nullptr) << name;
    EXPECT_EQ(label->text().toStdString(), text) << name;
  }
  const Lines shown = ShownTexts(*protocolWindow.View());
  const Lines expectedStart = {"Запуск программы Mirel", "COM1 / 19200: Канал A инициализирован",
                               "COM2 / 19200: Канал B инициализирован"};
  ASSERT_GE(shown.size(), expectedStart.size());
  EXPECT_EQ(Lines(shown.begin(), shown.begin() + 3), expectedStart);
  EXPECT_TRUE(exitCodes.empty());
  SaveWindows(mainWindow, protocolWindow, screenshots, QStringLiteral("startup"));

  mainWindow.ActionFor("Exit1")->trigger();
  EXPECT_EQ(exitCodes, std::vector<int>{0});
  const Lines closed = ShownTexts(*protocolWindow.View());
  EXPECT_EQ(Lines(closed.end() - 3, closed.end()),
            (Lines{"COM1: Канал деинициализирован", "COM2: Канал деинициализирован",
                   "Завершение работы программы Mirel"}));
}

}  // namespace
}  // namespace mirel
