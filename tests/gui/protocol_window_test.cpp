#include "gui/protocol_window.h"

#include <QtGui/private/qguiapplication_p.h>
#include <gtest/gtest.h>
#include <qpa/qplatformaccessibility.h>
#include <qpa/qplatformintegration.h>

#include <QAccessible>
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
#include <vector>

#include "gui/protocol_view.h"
#include "gui/protocol_view_accessible.h"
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
                                  ""},
                    SelectionCase{"ShiftUpExtendsFromTheEndOfTheText",
                                  [](Gestures& g) { g.Keys(QKeySequence::SelectPreviousLine); },
                                  "\n05.03.2000 14:07:09  ТЧ-A: Шум включён"},
                    SelectionCase{"ShiftRightThenShiftEndFromAClick",
                                  [](Gestures& g) {
                                    g.Click(1, 21);
                                    g.Keys(QKeySequence::SelectNextChar);
                                    g.Keys(QKeySequence::SelectEndOfLine);
                                  },
                                  "COM1 / 19200: Канал A инициализирован"},
                    SelectionCase{"ShiftDownKeepsTheColumn",
                                  [](Gestures& g) {
                                    g.Click(0, 28);
                                    g.Keys(QKeySequence::SelectNextLine);
                                  },
                                  "программы Mirel\n05.03.2000 14:07:09  COM1 / "},
                    SelectionCase{"ShiftLeftCrossesALineEnd",
                                  [](Gestures& g) {
                                    g.Click(2, 0);
                                    g.Keys(QKeySequence::SelectPreviousChar);
                                    g.Keys(QKeySequence::SelectPreviousChar);
                                  },
                                  "н\n"},
                    SelectionCase{"CtrlShiftLeftTakesWords",
                                  [](Gestures& g) {
                                    g.Keys(QKeySequence::SelectPreviousWord);
                                    g.Keys(QKeySequence::SelectPreviousWord);
                                  },
                                  "Шум включён"},
                    SelectionCase{"ShiftHomeThenCtrlShiftHome",
                                  [](Gestures& g) {
                                    g.Click(1, 26);
                                    g.Keys(QKeySequence::SelectStartOfLine);
                                    g.Keys(QKeySequence::SelectStartOfDocument);
                                  },
                                  "05.03.2000 14:07:09  Запуск программы Mirel\n"
                                  "05.03.2000 14:07:09  COM1 "},
                    SelectionCase{"ShiftPageDownStopsAtTheEnd",
                                  [](Gestures& g) {
                                    g.Click(3, 21);
                                    g.Keys(QKeySequence::SelectNextPage);
                                  },
                                  "ТЧ-A: Шум включён"},
                    SelectionCase{"ShiftClickAfterShiftKeysKeepsTheAnchor",
                                  [](Gestures& g) {
                                    g.Click(1, 21);
                                    g.Keys(QKeySequence::SelectEndOfLine);
                                    g.Click(1, 25, Qt::ShiftModifier);
                                  },
                                  "COM1"}),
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

// Keyboard selection in a longer protocol: the caret's page moves and the view scrolls with it.
TEST_F(ProtocolViewTest, ShiftKeysScrollToTheCaret) {
  WriteNumberedLines(100);
  ASSERT_TRUE(WaitForRefresh());
  operator_.Key(Qt::Key_Home);
  operator_.Click(0, 0);
  operator_.Keys(QKeySequence::SelectNextPage);
  operator_.Keys(QKeySequence::SelectNextPage);
  const qsizetype caretLine = 2 * view_.verticalScrollBar()->pageStep();
  EXPECT_EQ(view_.Caret(), (ProtocolView::Position{caretLine, 0}));
  EXPECT_GT(view_.FirstVisibleLine(), 0);
  EXPECT_LT(caretLine, view_.FirstVisibleLine() + view_.verticalScrollBar()->pageStep());
  operator_.Keys(QKeySequence::SelectEndOfDocument);
  EXPECT_EQ(view_.SelectedText(), ShownLines(window_).join(QLatin1Char('\n')));
}

TEST_F(ProtocolViewTest, TabGivesItTheFocus) {
  window_.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&window_));
  view_.clearFocus();
  ASSERT_FALSE(view_.hasFocus());
  QTest::keyClick(&window_, Qt::Key_Tab);
  EXPECT_TRUE(view_.hasFocus());
}

// Makes Qt's accessibility active, as a screen reader's presence does, and records the text
// events of protocol views while it lives.
class ScreenReader {
 public:
  struct Event {
    QAccessible::Event type;
    int position;  // where text went in, or the caret
    QString text;  // what went in
    int selectionStart = -1;
    int selectionEnd = -1;
  };

  ScreenReader() {
    QAccessible::installUpdateHandler(&Record);
    Platform().setActive(true);
  }
  ~ScreenReader() {
    Platform().setActive(false);
    QAccessible::installUpdateHandler(nullptr);
    Events().clear();
  }
  ScreenReader(const ScreenReader&) = delete;
  ScreenReader& operator=(const ScreenReader&) = delete;

  static std::vector<Event>& Events() {
    static std::vector<Event> events;
    return events;
  }
  static std::vector<Event> EventsOf(QAccessible::Event type) {
    std::vector<Event> found;
    std::copy_if(Events().begin(), Events().end(), std::back_inserter(found),
                 [type](const Event& event) { return event.type == type; });
    return found;
  }

 private:
  static QPlatformAccessibility& Platform() {
    return *QGuiApplicationPrivate::platformIntegration()->accessibility();
  }
  static void Record(QAccessibleEvent* event) {
    if (qobject_cast<ProtocolView*>(event->object()) == nullptr) return;
    switch (event->type()) {
      case QAccessible::TextInserted: {
        const auto* inserted = static_cast<QAccessibleTextInsertEvent*>(event);
        Events().push_back({event->type(), inserted->changePosition(), inserted->textInserted()});
        break;
      }
      case QAccessible::TextSelectionChanged: {
        const auto* selection = static_cast<QAccessibleTextSelectionEvent*>(event);
        Events().push_back({event->type(),
                            selection->cursorPosition(),
                            {},
                            selection->selectionStart(),
                            selection->selectionEnd()});
        break;
      }
      case QAccessible::TextCaretMoved:
        Events().push_back(
            {event->type(), static_cast<QAccessibleTextCursorEvent*>(event)->cursorPosition(), {}});
        break;
      default:
        break;
    }
  }
};

// The view as a screen reader meets it, through its accessible interface.
class ProtocolAccessibleTest : public ProtocolViewTest {
 protected:
  QAccessibleInterface& Accessible() { return *QAccessible::queryAccessibleInterface(&view_); }
  QAccessibleTextInterface& Text() { return *Accessible().textInterface(); }
  QString Joined() const { return ShownLines(window_).join(QLatin1Char('\n')); }
  // The offset of a place in the lines joined by '\n', counted from the lines as shown.
  int Offset(qsizetype line, qsizetype column) const {
    qsizetype offset = column;
    for (qsizetype before = 0; before < line; ++before) offset += view_.LineText(before).size() + 1;
    return static_cast<int>(offset);
  }
};

TEST_F(ProtocolAccessibleTest, IsAReadOnlyMultiLineTextNamedAsItsWindow) {
  ASSERT_NE(QAccessible::queryAccessibleInterface(&view_), nullptr);
  EXPECT_EQ(Accessible().role(), QAccessible::EditableText);
  EXPECT_EQ(Accessible().text(QAccessible::Name), window_.windowTitle());
  const QAccessible::State state = Accessible().state();
  EXPECT_TRUE(state.readOnly);
  EXPECT_TRUE(state.multiLine);
  EXPECT_TRUE(state.focusable);
  EXPECT_FALSE(state.editable);
  ASSERT_NE(Accessible().textInterface(), nullptr);
  EXPECT_EQ(Text().characterCount(), Joined().size());
  EXPECT_EQ(Text().text(0, Text().characterCount()), Joined());
  EXPECT_EQ(Text().cursorPosition(), Joined().size()) << "the caret is at the end";
  EXPECT_EQ(Text().selectionCount(), 0);
}

TEST_F(ProtocolAccessibleTest, GivesAnyRangeOfTheLinesJoined) {
  struct Row {
    int start;
    int end;
  };
  const int count = Joined().size();
  const Row rows[] = {
      {Offset(1, 35), Offset(3, 30)},  // "Канал A инициализирован" … "ТЧ-A: Шум"
      {Offset(0, 21), Offset(0, 27)},  // "Запуск"
      {Offset(2, 21), Offset(3, 0)},   // an empty text's line end
      {Offset(3, 30), count},         {0, count},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(Text().text(row.start, row.end), Joined().mid(row.start, row.end - row.start))
        << row.start << ".." << row.end;
  }
  EXPECT_EQ(Text().text(Offset(3, 30), count + 100), Joined().mid(Offset(3, 30)))
      << "an end past the text is its end";
  EXPECT_EQ(Text().text(Offset(3, 30), Offset(1, 0)), QString()) << "a reversed range";
  EXPECT_EQ(Text().text(-5, 3), Joined().left(3));
}

// By line, word or character, the view answers as Qt's own rules do on the whole text, though it
// looks only at the lines around the offset. A line includes its line end; a sentence is a line.
// Offsets count UTF-16 units as the lines are shown, whatever the bytes of a line.
TEST(ProtocolViewAccessibleText, CountsTheTextAsItIsShown) {
  ProtocolLines lines;
  for (const char* text :
       {"ТЧ-A: \xF0\x9F\x93\x9E вызов",
        "\xEF\xBB\xBF"
        "с пометкой",
        "пометка \xEF\xBB\xBF внутри", "не UTF-8: \xC3(\x80\x80 конец", "", "две\nстроки"})
    lines.Append(text);
  ProtocolView view(lines);
  QStringList shown;
  for (const std::string_view line : lines)
    shown << QString::fromUtf8(line.data(), static_cast<qsizetype>(line.size())).replace('\n', ' ');
  const QString joined = shown.join(QLatin1Char('\n'));
  QAccessibleTextInterface& text = *QAccessible::queryAccessibleInterface(&view)->textInterface();
  EXPECT_EQ(text.characterCount(), joined.size());
  for (int start = 0; start < joined.size(); start += 7)
    EXPECT_EQ(text.text(start, joined.size()), joined.mid(start)) << start;
}

TEST_F(ProtocolAccessibleTest, ReadsByLineWordSentenceAndCharacterAsQtsRulesDo) {
  using Function =
      QString (QAccessibleTextInterface::*)(int, QAccessible::TextBoundaryType, int*, int*) const;
  const Function functions[] = {&QAccessibleTextInterface::textBeforeOffset,
                                &QAccessibleTextInterface::textAtOffset,
                                &QAccessibleTextInterface::textAfterOffset};
  const QAccessible::TextBoundaryType boundaries[] = {
      QAccessible::CharBoundary, QAccessible::WordBoundary, QAccessible::SentenceBoundary,
      QAccessible::LineBoundary, QAccessible::ParagraphBoundary};
  AccessibleString whole(Joined());
  for (const Function function : functions) {
    for (const QAccessible::TextBoundaryType boundary : boundaries) {
      for (int offset = -1; offset <= whole.characterCount() + 1; ++offset) {
        int start = 0;
        int end = 0;
        int expectedStart = 0;
        int expectedEnd = 0;
        const QString text = (Text().*function)(offset, boundary, &start, &end);
        // Qt's rules loop on a word at the very end, where there is none.
        const bool noneAtTheEnd = function == &QAccessibleTextInterface::textAtOffset &&
                                  (offset == whole.characterCount() || offset == -1) &&
                                  boundary == QAccessible::WordBoundary;
        // A sentence is a line: Qt's rules would run one on through lines without a full stop.
        const QAccessible::TextBoundaryType rule =
            boundary == QAccessible::SentenceBoundary ? QAccessible::LineBoundary : boundary;
        if (noneAtTheEnd) expectedStart = expectedEnd = -1;
        const QString expected =
            noneAtTheEnd ? QString()
                         : (whole.*function)(offset, rule, &expectedStart, &expectedEnd);
        EXPECT_EQ(text, expected) << offset << " by " << boundary;
        EXPECT_EQ(start, expectedStart) << offset << " by " << boundary;
        EXPECT_EQ(end, expectedEnd) << offset << " by " << boundary;
      }
    }
  }
  int start = 0;
  int end = 0;
  EXPECT_EQ(Text().textAtOffset(Offset(1, 40), QAccessible::LineBoundary, &start, &end),
            view_.LineText(1) + "\n");
  operator_.Click(1, 45);
  EXPECT_EQ(Text().textAtOffset(-2, QAccessible::WordBoundary, &start, &end),
            QString::fromUtf8("инициализирован"))
      << "-2 stands for the caret";
  EXPECT_EQ(Text().textAtOffset(7, QAccessible::NoBoundary, &start, &end), Joined());
  EXPECT_EQ(end, Joined().size());
}

// What the operator selects, the screen reader is told, and what it selects, the operator sees
// and copies.
TEST_F(ProtocolAccessibleTest, SharesTheSelectionBothWays) {
  operator_.Drag(1, 21, 3, 26);
  ASSERT_EQ(Text().selectionCount(), 1);
  int start = 0;
  int end = 0;
  Text().selection(0, &start, &end);
  EXPECT_EQ(start, Offset(1, 21));
  EXPECT_EQ(end, Offset(3, 26));
  EXPECT_EQ(Text().text(start, end), view_.SelectedText());
  EXPECT_EQ(Text().cursorPosition(), Offset(3, 26));
  operator_.Drag(1, 34, 0, 28);
  EXPECT_EQ(Text().cursorPosition(), Offset(0, 28)) << "dragged upwards, the caret is the start";

  Text().setSelection(0, Offset(0, 28), Offset(1, 26));
  EXPECT_EQ(view_.SelectedText().toStdString(), "программы Mirel\n05.03.2000 14:07:09  COM1 ");
  operator_.Keys(QKeySequence::Copy);
  EXPECT_EQ(Clipboard().toStdString(), "программы Mirel\n05.03.2000 14:07:09  COM1 ");
  operator_.Keys(QKeySequence::SelectNextChar);
  EXPECT_EQ(view_.SelectedText().toStdString(), "программы Mirel\n05.03.2000 14:07:09  COM1 /")
      << "the keys go on from where it left the caret";

  Text().removeSelection(0);
  EXPECT_FALSE(view_.HasSelection());
  EXPECT_EQ(Text().selectionCount(), 0);
  Text().setCursorPosition(Offset(2, 4));
  EXPECT_EQ(Text().cursorPosition(), Offset(2, 4));
  EXPECT_FALSE(view_.HasSelection());
}

// A selection far from the lines in sight scrolls the view to it.
TEST_F(ProtocolAccessibleTest, ASelectionSetOutOfSightIsScrolledTo) {
  WriteNumberedLines(100);
  ASSERT_TRUE(WaitForRefresh());
  ASSERT_GT(view_.FirstVisibleLine(), 10);
  Text().setSelection(0, Offset(2, 0), Offset(5, 21));
  EXPECT_LE(view_.FirstVisibleLine(), 5);
  EXPECT_GT(view_.FirstVisibleLine() + view_.verticalScrollBar()->pageStep(), 5);
  EXPECT_EQ(view_.SelectedText(), Joined().mid(Offset(2, 0), Offset(5, 21) - Offset(2, 0)));
}

TEST_F(ProtocolAccessibleTest, LocatesTheCharactersInSight) {
  const int offset = Offset(1, 21);
  const QRect rect = Text().characterRect(offset);
  ASSERT_FALSE(rect.isEmpty());
  EXPECT_TRUE(
      rect.contains(view_.viewport()->mapToGlobal(operator_.PointOf(1, 21) + QPoint(1, 0))));
  EXPECT_EQ(Text().offsetAtPoint(rect.center()), offset);
  EXPECT_EQ(Text().offsetAtPoint(view_.viewport()->mapToGlobal(QPoint(-3, 5))), -1);

  WriteNumberedLines(100);
  ASSERT_TRUE(WaitForRefresh());
  EXPECT_TRUE(Text().characterRect(offset).isEmpty()) << "scrolled out of sight";
  const int last = Text().characterCount() - 1;
  EXPECT_FALSE(Text().characterRect(last).isEmpty());
}

// New lines are read out while the view follows them, and not while the operator reads further
// up; changes of the selection and the caret are always told.
TEST_F(ProtocolAccessibleTest, AnnouncesNewLinesWhileFollowingAndEverySelection) {
  ScreenReader reader;
  const auto waitForLines = [] {
    return test::RunEventsUntil(
        [] { return !ScreenReader::EventsOf(QAccessible::TextInserted).empty(); });
  };
  // The lines written since the window opened come first, with no line end before them.
  ASSERT_TRUE(waitForLines());
  EXPECT_EQ(ScreenReader::Events().at(0).position, 0);
  EXPECT_EQ(ScreenReader::Events().at(0).text, Joined());

  ScreenReader::Events().clear();
  const int before = Text().characterCount();
  log_.WriteProtocol("ТЧ-B: Шум выключен");
  ASSERT_TRUE(waitForLines());
  const auto inserted = ScreenReader::EventsOf(QAccessible::TextInserted);
  ASSERT_EQ(inserted.size(), 1U);
  EXPECT_EQ(inserted[0].position, before);
  EXPECT_EQ(inserted[0].text, "\n" + kStamp + QString::fromUtf8("ТЧ-B: Шум выключен"));
  EXPECT_EQ(Text().characterCount(), before + inserted[0].text.size());

  WriteNumberedLines(100);
  ASSERT_TRUE(WaitForRefresh());
  operator_.Key(Qt::Key_PageUp);
  ScreenReader::Events().clear();
  log_.WriteProtocol("не прочитана");
  ASSERT_TRUE(WaitForRefresh());
  EXPECT_TRUE(ScreenReader::EventsOf(QAccessible::TextInserted).empty());

  operator_.Key(Qt::Key_End);
  const int atEnd = Text().characterCount();
  log_.WriteProtocol("прочитана");
  ASSERT_TRUE(waitForLines());
  EXPECT_EQ(ScreenReader::EventsOf(QAccessible::TextInserted).at(0).position, atEnd);

  operator_.Key(Qt::Key_Home);
  ScreenReader::Events().clear();
  operator_.Drag(1, 21, 3, 26);
  const auto selections = ScreenReader::EventsOf(QAccessible::TextSelectionChanged);
  ASSERT_FALSE(selections.empty());
  EXPECT_EQ(selections.back().selectionStart, Offset(1, 21));
  EXPECT_EQ(selections.back().selectionEnd, Offset(3, 26));
  EXPECT_EQ(selections.back().position, Offset(3, 26));
  const auto carets = ScreenReader::EventsOf(QAccessible::TextCaretMoved);
  ASSERT_FALSE(carets.empty());
  EXPECT_EQ(carets.back().position, Offset(3, 26));

  ScreenReader::Events().clear();
  operator_.Keys(QKeySequence::SelectNextChar);
  ASSERT_EQ(ScreenReader::EventsOf(QAccessible::TextSelectionChanged).size(), 1U);
  EXPECT_EQ(ScreenReader::EventsOf(QAccessible::TextCaretMoved).at(0).position, Offset(3, 27));

  operator_.Click(0, 5);  // the selection goes
  ScreenReader::Events().clear();
  operator_.Click(1, 5);  // nothing was selected, nothing is: the caret alone moves
  EXPECT_TRUE(ScreenReader::EventsOf(QAccessible::TextSelectionChanged).empty());
  ASSERT_EQ(ScreenReader::EventsOf(QAccessible::TextCaretMoved).size(), 1U);
  EXPECT_EQ(ScreenReader::EventsOf(QAccessible::TextCaretMoved).at(0).position, Offset(1, 5));
}

}  // namespace
}  // namespace mirel
