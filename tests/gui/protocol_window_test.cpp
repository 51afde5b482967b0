#include "gui/protocol_window.h"

#include <gtest/gtest.h>

#include <QClipboard>
#include <QContextMenuEvent>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QMenu>
#include <QScreen>
#include <QScrollBar>
#include <QTest>
#include <QTimer>
#include <climits>
#include <cstdlib>
#include <filesystem>
#include <functional>

#include "gui/protocol_view.h"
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

  static QStringList ShownLines(const ProtocolWindow& window) {
    QStringList lines;
    for (qsizetype line = 0; line < window.View()->LineCount(); ++line)
      lines << window.View()->LineText(line);
    return lines;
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
  EXPECT_EQ(ShownLines(window),
            (QStringList{
                QString::fromUtf8("05.03.2000 14:07:09  Запуск программы Mirel"),
                QString::fromUtf8("05.03.2000 14:07:09  COM1 / 19200: Канал A инициализирован")}));
  test::SaveScreenshot(window, "protocol_window");
}

TEST_F(ProtocolWindowTest, FixedPitchBlackTextWithBothScrollBars) {
  ProtocolWindow window(log_, placement_);
  EXPECT_EQ(window.windowTitle(), QStringLiteral("Protocol"));
  ProtocolView* view = window.View();
  EXPECT_EQ(view->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
  EXPECT_EQ(view->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
  const QFontMetrics metrics(view->font());
  EXPECT_EQ(metrics.horizontalAdvance(QLatin1Char('i')),
            metrics.horizontalAdvance(QLatin1Char('W')));
  EXPECT_EQ(metrics.horizontalAdvance(QChar(0x0416)), metrics.horizontalAdvance(QLatin1Char('W')))
      << "Cyrillic letters have the same pitch";
  EXPECT_EQ(view->font().pixelSize(), 12);
  EXPECT_EQ(view->viewport()->cursor().shape(), Qt::ForbiddenCursor);
  EXPECT_EQ(view->palette().color(QPalette::Text), QColor(Qt::black));
  EXPECT_EQ(window.focusProxy(), view);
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
  EXPECT_EQ(ShownLines(window).back(), QString::fromUtf8("05.03.2000 14:07:09  после закрытия"));
  EXPECT_EQ(test::ReadFileBytes(folder_ + "/Protocol.txt"),
            "\r\r\n" + Utf8ToCp1251("05.03.2000 14:07:09  после закрытия") + "\r\n");
  window.show();
  EXPECT_TRUE(window.isVisible());
  EXPECT_EQ(ShownLines(window).size(), 1);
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

// The operator's mouse and keys on a protocol view.
class Gestures {
 public:
  explicit Gestures(ProtocolView& view) : view_(view) {}

  // The point of the viewport at the place before a column of a line in sight.
  QPoint PointOf(int line, int column) const {
    constexpr int kMargin = 4;  // the view's blank around the text
    const QFontMetrics metrics(view_.font());
    const int x = kMargin + metrics.horizontalAdvance(view_.LineText(line).left(column)) -
                  view_.horizontalScrollBar()->value();
    const auto row = static_cast<int>(line - view_.FirstVisibleLine());
    return {x, kMargin + row * metrics.height() + metrics.height() / 2};
  }
  void Press(int line, int column, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    QTest::mousePress(view_.viewport(), Qt::LeftButton, modifiers, PointOf(line, column));
  }
  void Release(int line, int column) {
    QTest::mouseRelease(view_.viewport(), Qt::LeftButton, Qt::NoModifier, PointOf(line, column));
  }
  void Click(int line, int column, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    Press(line, column, modifiers);
    Release(line, column);
  }
  void DoubleClick(int line, int column) {
    QTest::mouseDClick(view_.viewport(), Qt::LeftButton, Qt::NoModifier, PointOf(line, column));
  }
  void Drag(int fromLine, int fromColumn, int toLine, int toColumn) {
    Press(fromLine, fromColumn);
    QTest::mouseMove(view_.viewport(), PointOf(toLine, toColumn));
    Release(toLine, toColumn);
  }
  void Keys(const QKeySequence& keys) { QTest::keySequence(&view_, keys); }
  void Key(Qt::Key key) { QTest::keyClick(&view_, key); }

 private:
  ProtocolView& view_;
};

const QString kStamp = QString::fromUtf8("05.03.2000 14:07:09  ");

// The window as the operator meets it: shown, with a few lines.
class ProtocolViewTest : public ProtocolWindowTest {
 protected:
  ProtocolViewTest() {
    for (const char* text : {"Запуск программы Mirel", "COM1 / 19200: Канал A инициализирован", "",
                             "ТЧ-A: Шум включён"})
      log_.WriteProtocol(text);
    window_.show();
    view_.setFocus();
    QGuiApplication::clipboard()->clear();
  }

  static QString Clipboard() { return QGuiApplication::clipboard()->text(); }
  void WriteNumberedLines(int count) {
    for (int i = 0; i < count; ++i) log_.WriteProtocol("строка " + std::to_string(i));
  }
  // Waits until the vertical scroll bar reaches every line written.
  bool WaitForRefresh() {
    const QScrollBar& scroll = *view_.verticalScrollBar();
    return test::RunEventsUntil(
        [&] { return scroll.maximum() + scroll.pageStep() >= view_.LineCount(); });
  }

  ProtocolWindow window_{log_, placement_};
  ProtocolView& view_ = *window_.View();
  Gestures operator_{view_};
};

struct SelectionCase {
  const char* name;
  std::function<void(Gestures&)> select;
  std::string expected;
};

class ProtocolSelectionTest : public ProtocolViewTest,
                              public testing::WithParamInterface<SelectionCase> {};

// Whatever the gesture, Ctrl+C puts exactly the selected text on the clipboard, line ends as '\n'.
TEST_P(ProtocolSelectionTest, CopiesTheSelectedText) {
  GetParam().select(operator_);
  operator_.Keys(QKeySequence::Copy);
  EXPECT_EQ(Clipboard().toStdString(), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Gestures, ProtocolSelectionTest,
    testing::Values(SelectionCase{"DragAcrossLines", [](Gestures& g) { g.Drag(1, 21, 3, 26); },
                                  "COM1 / 19200: Канал A инициализирован\n"
                                  "05.03.2000 14:07:09  \n"
                                  "05.03.2000 14:07:09  ТЧ-A:"},
                    SelectionCase{"DragUpwards", [](Gestures& g) { g.Drag(1, 34, 0, 28); },
                                  "программы Mirel\n05.03.2000 14:07:09  COM1 / 19200:"},
                    SelectionCase{"ShiftClickExtendsFromTheClick",
                                  [](Gestures& g) {
                                    g.Click(1, 40);
                                    g.Click(3, 26, Qt::ShiftModifier);
                                    g.Click(0, 28, Qt::ShiftModifier);
                                  },
                                  "программы Mirel\n05.03.2000 14:07:09  COM1 / 19200: "
                                  "Канал"},
                    SelectionCase{"DoubleClickTakesAWord",
                                  [](Gestures& g) { g.DoubleClick(3, 33); }, "включён"},
                    SelectionCase{"CtrlATakesEveryLine",
                                  [](Gestures& g) {
                                    g.Drag(0, 3, 0, 5);
                                    g.Keys(QKeySequence::SelectAll);
                                  },
                                  "05.03.2000 14:07:09  Запуск программы Mirel\n"
                                  "05.03.2000 14:07:09  COM1 / 19200: Канал A "
                                  "инициализирован\n05.03.2000 14:07:09  \n"
                                  "05.03.2000 14:07:09  ТЧ-A: Шум включён"},
                    SelectionCase{"AClickSelectsNothing",
                                  [](Gestures& g) {
                                    g.Drag(0, 3, 1, 5);
                                    g.Click(2, 4);
                                  },
                                  ""}),
    [](const testing::TestParamInfo<SelectionCase>& info) { return std::string(info.param.name); });

// The context menu copies the selection and selects everything, as a text box's does.
TEST_F(ProtocolViewTest, ContextMenuCopiesAndSelectsAll) {
  const auto chooseInMenu = [this](int item) {
    QTimer::singleShot(0, [item] {
      auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
      ASSERT_NE(menu, nullptr);
      menu->actions().at(item)->trigger();
      menu->close();
    });
    const QPoint point = operator_.PointOf(1, 0);
    QContextMenuEvent event(QContextMenuEvent::Mouse, point, view_.viewport()->mapToGlobal(point));
    QApplication::sendEvent(view_.viewport(), &event);
  };
  operator_.Drag(3, 21, 3, 25);
  chooseInMenu(0);
  EXPECT_EQ(Clipboard().toStdString(), "ТЧ-A");
  chooseInMenu(1);
  EXPECT_EQ(view_.SelectedText(), ShownLines(window_).join(QLatin1Char('\n')));
}

// A line end inside a text keeps its line one row, shown and copied with a blank.
TEST_F(ProtocolViewTest, ALineEndInsideATextStaysInItsRow) {
  log_.WriteProtocol("ТЧ-B: две\nстроки\r");
  ASSERT_EQ(view_.LineCount(), 5);
  EXPECT_EQ(view_.LineText(4), kStamp + QString::fromUtf8("ТЧ-B: две строки "));
  operator_.Drag(3, 27, 4, 37);
  operator_.Keys(QKeySequence::Copy);
  EXPECT_EQ(Clipboard().toStdString(), "Шум включён\n05.03.2000 14:07:09  ТЧ-B: две строки");
}

// At the bottom the view follows the new lines; scrolled up, it stays on the lines the operator
// is reading; back at the bottom (End), it follows again.
TEST_F(ProtocolViewTest, FollowsTheNewestLineOnlyWhileAtTheBottom) {
  const QScrollBar& scroll = *view_.verticalScrollBar();
  const auto newestInSight = [&] {
    return view_.FirstVisibleLine() + scroll.pageStep() >= view_.LineCount();
  };
  WriteNumberedLines(100);
  ASSERT_TRUE(test::RunEventsUntil(newestInSight));
  EXPECT_GT(view_.FirstVisibleLine(), 0);

  operator_.Key(Qt::Key_PageUp);
  operator_.Key(Qt::Key_Up);
  const qsizetype reading = view_.FirstVisibleLine();
  EXPECT_LT(reading + scroll.pageStep(), view_.LineCount());
  log_.WriteProtocol("ещё одна");
  ASSERT_TRUE(WaitForRefresh());
  EXPECT_EQ(view_.FirstVisibleLine(), reading);

  operator_.Key(Qt::Key_End);
  log_.WriteProtocol("последняя");
  ASSERT_TRUE(WaitForRefresh());
  EXPECT_TRUE(newestInSight());
  EXPECT_EQ(view_.LineText(view_.LineCount() - 1), kStamp + QString::fromUtf8("последняя"));
  operator_.Key(Qt::Key_Home);
  EXPECT_EQ(view_.FirstVisibleLine(), 0);
}

// Dragging below the window scrolls it on towards the mouse, and the selection follows.
TEST_F(ProtocolViewTest, DraggingPastTheBottomScrollsAndExtendsTheSelection) {
  WriteNumberedLines(100);
  ASSERT_TRUE(WaitForRefresh());
  operator_.Key(Qt::Key_Home);
  operator_.Press(0, 21);
  const QPoint below(10, view_.viewport()->height() + 20);
  QTest::mouseMove(view_.viewport(), below);
  ASSERT_TRUE(test::RunEventsUntil([this] { return view_.FirstVisibleLine() >= 3; }));
  QTest::mouseRelease(view_.viewport(), Qt::LeftButton, Qt::NoModifier, below);
  const qsizetype scrolledTo = view_.FirstVisibleLine();
  test::RunEventsUntil([] { return false; }, 200);
  EXPECT_EQ(view_.FirstVisibleLine(), scrolledTo) << "released, it stops";
  const QStringList selected = view_.SelectedText().split(QLatin1Char('\n'));
  EXPECT_EQ(selected.front(), QString::fromUtf8("Запуск программы Mirel"));
  EXPECT_GT(selected.size(), view_.verticalScrollBar()->pageStep() + 2);
}

}  // namespace
}  // namespace mirel
