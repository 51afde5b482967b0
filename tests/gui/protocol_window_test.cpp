#include "gui/protocol_window.h"

#include <gtest/gtest.h>

#include <QFontMetrics>
#include <QGuiApplication>
#include <QPlainTextEdit>
#include <QScreen>
#include <QScrollBar>
#include <climits>
#include <cstdlib>
#include <filesystem>

#include "gui_test_support.h"
#include "platform/cp1251.h"
#include "support/rig.h"
#include "support/temp_dir.h"

namespace mirel {
namespace {

std::string MakeTemporaryFolder() {
  char pattern[] = "/tmp/mirel_protocol_window_XXXXXX";
  const char* folder = mkdtemp(pattern);
  return folder != nullptr ? folder : "";
}

class ProtocolWindowTest : public ::testing::Test {
 protected:
  ProtocolWindowTest() { clock_.SetNow({2000, 3, 5, 14, 7, 9}); }
  ~ProtocolWindowTest() override { std::filesystem::remove_all(folder_); }

  QStringList MemoLines(const ProtocolWindow& window) {
    return window.Memo()->toPlainText().split(QLatin1Char('\n'));
  }

  const std::string folder_ = MakeTemporaryFolder();
  test::Rig rig_{{.protocolFile = folder_ + "/Protocol.txt"}};
  ManualClock& clock_ = rig_.manualClock;
  ProtocolLog& log_ = rig_.protocol;
  WindowGeometry placement_{WindowBounds{0, 330, 800, 167}};
};

TEST_F(ProtocolWindowTest, ShowsLinesWrittenBeforeAndAfterItOpened) {
  ASSERT_FALSE(folder_.empty());
  log_.OpenFile();
  ASSERT_TRUE(log_.FileOpen());
  log_.WriteProtocol("Запуск программы Mirel");
  ProtocolWindow window(log_, placement_);
  window.show();
  log_.WriteProtocol("COM1 / 19200: Канал A инициализирован");
  EXPECT_EQ(MemoLines(window),
            (QStringList{
                QString::fromUtf8("05.03.2000 14:07:09  Запуск программы Mirel"),
                QString::fromUtf8("05.03.2000 14:07:09  COM1 / 19200: Канал A инициализирован")}));
  test::SaveScreenshot(window, "protocol_window");
}

TEST_F(ProtocolWindowTest, ReadOnlyFixedPitchMemoWithBothScrollBars) {
  ProtocolWindow window(log_, placement_);
  EXPECT_EQ(window.windowTitle(), QStringLiteral("Protocol"));
  QPlainTextEdit* memo = window.Memo();
  EXPECT_TRUE(memo->isReadOnly());
  EXPECT_EQ(memo->lineWrapMode(), QPlainTextEdit::NoWrap);
  EXPECT_EQ(memo->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
  EXPECT_EQ(memo->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
  const QFontMetrics metrics(memo->font());
  EXPECT_EQ(metrics.horizontalAdvance(QLatin1Char('i')),
            metrics.horizontalAdvance(QLatin1Char('W')));
  EXPECT_EQ(memo->font().pixelSize(), 12);
  EXPECT_EQ(memo->viewport()->cursor().shape(), Qt::ForbiddenCursor);
  EXPECT_EQ(memo->palette().color(QPalette::Text), QColor(Qt::black));
  EXPECT_FALSE(window.testAttribute(Qt::WA_QuitOnClose));
}

TEST_F(ProtocolWindowTest, ClosingOnlyHidesItAndTheFileKeepsEveryLine) {
  log_.OpenFile();
  ProtocolWindow window(log_, placement_);
  window.show();
  ASSERT_TRUE(window.close());
  EXPECT_FALSE(window.isVisible());
  EXPECT_TRUE(log_.FileOpen());
  log_.WriteProtocol("после закрытия");
  EXPECT_EQ(MemoLines(window).back(), QString::fromUtf8("05.03.2000 14:07:09  после закрытия"));
  EXPECT_EQ(test::ReadFileBytes(folder_ + "/Protocol.txt"),
            "\r\r\n" + Utf8ToCp1251("05.03.2000 14:07:09  после закрытия") + "\r\n");
  window.show();
  EXPECT_TRUE(window.isVisible());
  EXPECT_EQ(MemoLines(window).size(), 1);
}

TEST_F(ProtocolWindowTest, TakesAndFollowsItsPlacementEvenOffTheScreen) {
  WindowGeometry placement(WindowBounds{-5, -7, 640, 200});
  ProtocolWindow window(log_, placement);
  EXPECT_EQ(window.pos(), QPoint(-5, -7));
  EXPECT_EQ(window.size(), QSize(640, 200));
  window.show();
  placement.Set({10, 408, 800, 167});
  EXPECT_EQ(window.frameGeometry(), QRect(10, 408, 800, 167));
  window.move(-30, 5);
  EXPECT_EQ(placement.Bounds(), (WindowBounds{-30, 5, 800, 167}));
}

// Bounds from the configuration that no screen can show: the window comes up reduced to the
// screen, or moved onto it, and painted.
TEST_F(ProtocolWindowTest, BoundsThatDoNotFitTheScreenAreFittedOntoIt) {
  const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
  struct Row {
    WindowBounds configured;
    QRect expected;
  };
  const Row rows[] = {
      {{0, 0, INT_MAX, INT_MAX}, screen},
      {{INT_MAX, 100, 640, 200}, QRect(screen.right() - 639, 100, 640, 200)},
      {{-5000, -5000, 640, 200}, QRect(screen.topLeft(), QSize(640, 200))},
  };
  for (const Row& row : rows) {
    WindowGeometry placement;
    ProtocolWindow window(log_, placement);
    window.show();
    placement.Set(row.configured);  // as a read-all of a configuration does
    EXPECT_EQ(window.frameGeometry(), row.expected) << row.configured.left;
    EXPECT_EQ(window.grab().size(), window.size());
  }
}

}  // namespace
}  // namespace mirel
