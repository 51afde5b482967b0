#include "gui/protocol_view.h"

#include <QAccessible>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QKeySequence>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QTextLayout>
#include <algorithm>
#include <string>

#include "gui/protocol_view_accessible.h"

namespace mirel {
namespace {

constexpr int kMargin = 4;  // pixels around the text, as a text box leaves
constexpr int kAutoScrollMs = 50;
// New lines are shown at most this often, so that a burst of lines costs one layout and paint of
// the window, not one a line.
constexpr int kRefreshMs = 30;

// Characters of a UTF-8 line: every byte but the continuation bytes starts one.
qsizetype CodePointCount(std::string_view line) {
  return std::count_if(line.begin(), line.end(),
                       [](char byte) { return (static_cast<unsigned char>(byte) & 0xC0) != 0x80; });
}

// A line as shown: a line end inside it shows as a blank, so that it stays one row (and one line
// when copied), as the remote PROT:LAST? gives it.
QString ShownText(std::string_view bytes) {
  QString text = QString::fromUtf8(bytes.data(), static_cast<qsizetype>(bytes.size()));
  for (QChar& character : text) {
    if (character == QLatin1Char('\n') || character == QLatin1Char('\r'))
      character = QLatin1Char(' ');
  }
  return text;
}

bool IsWordCharacter(QChar character) {
  return character.isLetterOrNumber() || character == QLatin1Char('_');
}

// One line laid out as a single row, never wrapped.
struct LaidOutLine {
  explicit LaidOutLine(const QString& text, const QFont& font) : layout(text, font) {
    QTextOption option = layout.textOption();
    option.setWrapMode(QTextOption::NoWrap);
    layout.setTextOption(option);
    layout.beginLayout();
    row = layout.createLine();
    layout.endLayout();
  }
  QTextLayout layout;
  QTextLine row;
};

// The text's translations are those of Qt's own text boxes (qtbase_ru.qm).
QString MenuText(const char* text, QKeySequence::StandardKey key) {
  return QCoreApplication::translate("QWidgetTextControl", text) + QLatin1Char('\t') +
         QKeySequence(key).toString(QKeySequence::NativeText);
}

}  // namespace

ProtocolView::ProtocolView(const ProtocolLines& lines, QWidget* parent)
    : QAbstractScrollArea(parent), lines_(lines) {
  QAccessible::installFactory(ProtocolViewAccessibleFactory);
  setFocusPolicy(Qt::StrongFocus);
  viewport()->setBackgroundRole(QPalette::Base);
  viewport()->setAutoFillBackground(true);
  LinesAppended();
  refreshedCount_ = lineCount_;  // the lines it opens with are its text, not news
  Refresh();
}

void ProtocolView::LinesAppended() {
  const auto count = static_cast<qsizetype>(lines_.size());
  for (qsizetype line = lineCount_; line < count; ++line)
    widestColumns_ = std::max(widestColumns_, CodePointCount(lines_[static_cast<size_t>(line)]));
  lineCount_ = count;
  if (!refresh_.isActive()) refresh_.start(kRefreshMs, this);
}

void ProtocolView::Refresh() {
  refresh_.stop();
  const qsizetype first = FirstVisibleLine();
  const bool following = FollowsNewestLine();
  UpdateScrollBars();
  // New lines in sight are painted; when the view followed them, the scroll bar repaints it.
  if (FirstVisibleLine() == first && refreshedCount_ <= first + RowsInSight()) viewport()->update();
  // Scrolled up, the operator reads older lines: new ones are not read out to them.
  if (following) AnnounceLines(refreshedCount_, lineCount_);
  refreshedCount_ = lineCount_;
}

void ProtocolView::AnnounceLines(qsizetype from, qsizetype to) {
  if (from == to || !QAccessible::isActive()) return;
  QString text;
  for (qsizetype line = from; line < to; ++line) {
    if (line > 0) text += QLatin1Char('\n');
    text += LineText(line);
  }
  // They go after the end of the text as it was, the line end before them included.
  QAccessibleTextInsertEvent event(this, static_cast<int>(from == 0 ? 0 : OffsetOf({from, 0}) - 1),
                                   text);
  event.setCursorPosition(static_cast<int>(OffsetOf(Caret())));
  QAccessible::updateAccessibility(&event);
}

QString ProtocolView::LineText(qsizetype line) const {
  return ShownText(lines_[static_cast<size_t>(line)]);
}

qsizetype ProtocolView::FirstVisibleLine() const { return verticalScrollBar()->value(); }

bool ProtocolView::FollowsNewestLine() const {
  return verticalScrollBar()->value() == verticalScrollBar()->maximum();
}

int ProtocolView::LineHeight() const { return std::max(1, fontMetrics().height()); }

qsizetype ProtocolView::RowsInSight() const {
  return std::max(1, (viewport()->height() - kMargin) / LineHeight());
}

void ProtocolView::UpdateScrollBars() {
  QScrollBar* vertical = verticalScrollBar();
  const bool following = FollowsNewestLine();
  const qsizetype rows = RowsInSight();
  vertical->setPageStep(static_cast<int>(rows));
  vertical->setRange(0, static_cast<int>(std::max<qsizetype>(0, lineCount_ - rows)));
  if (following) vertical->setValue(vertical->maximum());

  QScrollBar* horizontal = horizontalScrollBar();
  const int characterWidth = fontMetrics().horizontalAdvance(QLatin1Char('M'));
  const qsizetype width = kMargin + widestColumns_ * characterWidth + kMargin;
  horizontal->setPageStep(viewport()->width());
  horizontal->setSingleStep(2 * characterWidth);
  horizontal->setRange(0, static_cast<int>(std::max<qsizetype>(0, width - viewport()->width())));
}

ProtocolView::Position ProtocolView::PositionAt(QPoint point) const {
  if (lineCount_ == 0) return {};
  const int y = point.y() - kMargin;
  const qsizetype row = y < 0 ? -1 : y / LineHeight();
  const qsizetype line = FirstVisibleLine() + row;
  if (line < 0) return {0, 0};
  if (line >= lineCount_) return {lineCount_ - 1, LineText(lineCount_ - 1).size()};
  const LaidOutLine laidOut(LineText(line), font());
  const int x = point.x() - kMargin + horizontalScrollBar()->value();
  return {line, laidOut.row.xToCursor(x)};
}

QString ProtocolView::TextBetween(Position start, Position end) const {
  if (end <= start) return {};
  QString text;
  for (qsizetype line = start.line; line <= end.line; ++line) {
    if (line > start.line) text += QLatin1Char('\n');
    text += LineText(line);
  }
  const qsizetype cutAtEnd = LineText(end.line).size() - end.column;
  return text.mid(start.column, text.size() - start.column - cutAtEnd);
}

QString ProtocolView::SelectedText() const { return TextBetween(SelectionStart(), SelectionEnd()); }

void ProtocolView::SelectAll() {
  if (lineCount_ == 0) return;
  Select({0, 0}, EndOfText());
  ShareSelection();
}

ProtocolView::Position ProtocolView::EndOfText() const {
  if (lineCount_ == 0) return {};
  return {lineCount_ - 1, LineText(lineCount_ - 1).size()};
}

ProtocolView::Position ProtocolView::Caret() const { return caretPlaced_ ? cursor_ : EndOfText(); }

ProtocolView::Position ProtocolView::SelectionAnchor() const {
  return caretPlaced_ ? anchor_ : EndOfText();
}

void ProtocolView::ComputeOffsetsTo(qsizetype line) const {
  const auto size = static_cast<size_t>(line + 1);
  if (size <= lineEnds_.size()) return;
  // A first question takes every line at once: room for exactly those, no copies on the way.
  if (lineEnds_.capacity() < size) lineEnds_.reserve(std::max(size, 2 * lineEnds_.capacity()));
  qsizetype end = lineEnds_.empty() ? 0 : lineEnds_.back();
  for (size_t next = lineEnds_.size(); next < size; ++next) {
    end += LineText(static_cast<qsizetype>(next)).size() + 1;
    lineEnds_.push_back(end);
  }
}

qsizetype ProtocolView::CharacterCount() const {
  if (lineCount_ == 0) return 0;
  ComputeOffsetsTo(lineCount_ - 1);
  return lineEnds_.back() - 1;
}

qsizetype ProtocolView::OffsetOf(Position place) const {
  if (place.line == 0) return place.column;
  ComputeOffsetsTo(place.line - 1);
  return lineEnds_[static_cast<size_t>(place.line - 1)] + place.column;
}

ProtocolView::Position ProtocolView::PositionOf(qsizetype offset) const {
  if (offset <= 0) return {};
  if (offset >= CharacterCount()) return EndOfText();
  // The first line that ends after the offset holds it.
  const auto found = std::upper_bound(lineEnds_.begin(), lineEnds_.end(), offset);
  const qsizetype line = found - lineEnds_.begin();
  return {line, offset - (line == 0 ? 0 : *(found - 1))};
}

void ProtocolView::Copy() const {
  if (HasSelection()) QGuiApplication::clipboard()->setText(SelectedText());
}

void ProtocolView::Select(Position anchor, Position caret) {
  const Position oldStart = SelectionStart();
  const Position oldEnd = SelectionEnd();
  const Position oldCaret = Caret();
  const bool wasPlaced = caretPlaced_;
  anchor_ = anchor;
  cursor_ = caret;
  caretPlaced_ = true;
  if (wasPlaced && oldStart == SelectionStart() && oldEnd == SelectionEnd() && oldCaret == caret)
    return;
  viewport()->update();
  AnnounceSelection(oldStart, oldEnd, oldCaret);
}

void ProtocolView::AnnounceSelection(Position oldStart, Position oldEnd, Position oldCaret) {
  if (!QAccessible::isActive()) return;
  const auto caret = static_cast<int>(OffsetOf(cursor_));
  // One empty selection is as good as another: only the caret moved then.
  const bool selectionChanged = (oldStart != oldEnd || HasSelection()) &&
                                (oldStart != SelectionStart() || oldEnd != SelectionEnd());
  if (selectionChanged) {
    QAccessibleTextSelectionEvent event(this, static_cast<int>(OffsetOf(SelectionStart())),
                                        static_cast<int>(OffsetOf(SelectionEnd())));
    event.setCursorPosition(caret);
    QAccessible::updateAccessibility(&event);
  }
  if (oldCaret != cursor_) {
    QAccessibleTextCursorEvent event(this, caret);
    QAccessible::updateAccessibility(&event);
  }
}

QRect ProtocolView::CharacterRect(Position place) const {
  const qsizetype row = place.line - FirstVisibleLine();
  if (place.line >= lineCount_ || row < 0 || row > RowsInSight()) return {};
  const LaidOutLine laidOut(LineText(place.line), font());
  const auto column = static_cast<int>(place.column);
  const qreal x = laidOut.row.cursorToX(column);
  const qreal width = column < laidOut.layout.text().size()
                          ? laidOut.row.cursorToX(laidOut.layout.nextCursorPosition(column)) - x
                          : fontMetrics().horizontalAdvance(QLatin1Char(' '));
  const int left = kMargin - horizontalScrollBar()->value();
  return {left + qRound(x), kMargin + static_cast<int>(row) * LineHeight(), qRound(width),
          LineHeight()};
}

void ProtocolView::ScrollTo(Position place) {
  QScrollBar* vertical = verticalScrollBar();
  const qsizetype rows = RowsInSight();
  if (place.line < FirstVisibleLine())
    vertical->setValue(static_cast<int>(place.line));
  else if (place.line >= FirstVisibleLine() + rows)
    vertical->setValue(static_cast<int>(place.line - rows + 1));
  if (place.line >= lineCount_) return;
  const LaidOutLine laidOut(LineText(place.line), font());
  const int x = kMargin + qRound(laidOut.row.cursorToX(static_cast<int>(place.column)));
  QScrollBar* horizontal = horizontalScrollBar();
  if (x - kMargin < horizontal->value())
    horizontal->setValue(x - kMargin);
  else if (x + kMargin > horizontal->value() + viewport()->width())
    horizontal->setValue(x + kMargin - viewport()->width());
}

void ProtocolView::ShareSelection() const {
  QClipboard* clipboard = QGuiApplication::clipboard();
  if (HasSelection() && clipboard->supportsSelection())
    clipboard->setText(SelectedText(), QClipboard::Selection);
}

void ProtocolView::paintEvent(QPaintEvent*) {
  QPainter painter(viewport());
  painter.setPen(palette().color(QPalette::Text));
  const auto [start, end] = std::minmax(anchor_, cursor_);
  const QPalette::ColorGroup group = hasFocus() ? QPalette::Active : QPalette::Inactive;
  const bool caretShown = hasFocus() && caretPlaced_;
  QTextCharFormat selected;
  selected.setBackground(palette().brush(group, QPalette::Highlight));
  selected.setForeground(palette().brush(group, QPalette::HighlightedText));
  const int left = kMargin - horizontalScrollBar()->value();
  const int height = LineHeight();
  const qsizetype last = std::min(lineCount_, FirstVisibleLine() + RowsInSight() + 1);
  int top = kMargin;
  for (qsizetype line = FirstVisibleLine(); line < last; ++line, top += height) {
    const LaidOutLine laidOut(LineText(line), font());
    QList<QTextLayout::FormatRange> selections;
    if (start.line <= line && line <= end.line && start != end) {
      const qsizetype from = line == start.line ? start.column : 0;
      const qsizetype to = line == end.line ? end.column : laidOut.layout.text().size();
      selections.push_back({static_cast<int>(from), static_cast<int>(to - from), selected});
      // The line end inside a selection shows as a selected blank, as in a text box.
      if (line < end.line) {
        const int x = left + static_cast<int>(laidOut.row.naturalTextWidth());
        painter.fillRect(x, top, fontMetrics().horizontalAdvance(QLatin1Char(' ')), height,
                         selected.background());
      }
    }
    laidOut.layout.draw(&painter, QPointF(left, top), selections);
    if (caretShown && line == cursor_.line)
      laidOut.layout.drawCursor(&painter, QPointF(left, top), static_cast<int>(cursor_.column));
  }
}

void ProtocolView::resizeEvent(QResizeEvent* event) {
  QAbstractScrollArea::resizeEvent(event);
  UpdateScrollBars();
}

void ProtocolView::changeEvent(QEvent* event) {
  QAbstractScrollArea::changeEvent(event);
  if (event->type() == QEvent::FontChange) UpdateScrollBars();
}

void ProtocolView::keyPressEvent(QKeyEvent* event) {
  if (event == QKeySequence::SelectAll) {
    SelectAll();
  } else if (event == QKeySequence::Copy) {
    Copy();
  } else if (const std::optional<Position> target = CaretTarget(*event)) {
    Select(SelectionAnchor(), *target);
    ScrollTo(*target);
  } else if (event->key() == Qt::Key_Home) {
    verticalScrollBar()->triggerAction(QAbstractSlider::SliderToMinimum);
  } else if (event->key() == Qt::Key_End) {
    verticalScrollBar()->triggerAction(QAbstractSlider::SliderToMaximum);
  } else {
    QAbstractScrollArea::keyPressEvent(event);  // arrows and page keys scroll
    return;
  }
  event->accept();
}

std::optional<ProtocolView::Position> ProtocolView::CaretTarget(const QKeyEvent& event) const {
  if (lineCount_ == 0) return std::nullopt;
  const Position caret = Caret();
  const auto linesOn = [&](qsizetype lines) -> Position {
    const qsizetype line = caret.line + lines;
    if (line < 0) return {0, 0};
    if (line >= lineCount_) return EndOfText();
    return {line, std::min(caret.column, LineText(line).size())};
  };
  if (event.matches(QKeySequence::SelectNextChar))
    return Step(caret, true, QTextLayout::SkipCharacters);
  if (event.matches(QKeySequence::SelectPreviousChar))
    return Step(caret, false, QTextLayout::SkipCharacters);
  if (event.matches(QKeySequence::SelectNextWord)) return Step(caret, true, QTextLayout::SkipWords);
  if (event.matches(QKeySequence::SelectPreviousWord))
    return Step(caret, false, QTextLayout::SkipWords);
  if (event.matches(QKeySequence::SelectNextLine)) return linesOn(1);
  if (event.matches(QKeySequence::SelectPreviousLine)) return linesOn(-1);
  if (event.matches(QKeySequence::SelectNextPage)) return linesOn(RowsInSight());
  if (event.matches(QKeySequence::SelectPreviousPage)) return linesOn(-RowsInSight());
  if (event.matches(QKeySequence::SelectStartOfLine)) return Position{caret.line, 0};
  if (event.matches(QKeySequence::SelectEndOfLine))
    return Position{caret.line, LineText(caret.line).size()};
  if (event.matches(QKeySequence::SelectStartOfDocument)) return Position{0, 0};
  if (event.matches(QKeySequence::SelectEndOfDocument)) return EndOfText();
  return std::nullopt;
}

ProtocolView::Position ProtocolView::Step(Position from, bool forward,
                                          QTextLayout::CursorMode mode) const {
  const QTextLayout layout(LineText(from.line), font());
  const auto column = static_cast<int>(from.column);
  if (forward) {
    if (column < layout.text().size()) return {from.line, layout.nextCursorPosition(column, mode)};
    return from.line + 1 < lineCount_ ? Position{from.line + 1, 0} : from;
  }
  if (column > 0) return {from.line, layout.previousCursorPosition(column, mode)};
  return from.line > 0 ? Position{from.line - 1, LineText(from.line - 1).size()} : from;
}

void ProtocolView::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) {
    QAbstractScrollArea::mousePressEvent(event);
    return;
  }
  const Position place = PositionAt(event->position().toPoint());
  Select(event->modifiers() & Qt::ShiftModifier ? SelectionAnchor() : place, place);
  dragging_ = true;
  dragPoint_ = event->position().toPoint();
}

void ProtocolView::mouseMoveEvent(QMouseEvent* event) {
  if (!dragging_) return;
  DragTo(event->position().toPoint());
  if (viewport()->rect().contains(dragPoint_))
    autoScroll_.stop();
  else if (!autoScroll_.isActive())
    autoScroll_.start(kAutoScrollMs, this);
}

void ProtocolView::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton || !dragging_) return;
  dragging_ = false;
  autoScroll_.stop();
  ShareSelection();
}

void ProtocolView::mouseDoubleClickEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton || lineCount_ == 0) return;
  const Position place = PositionAt(event->position().toPoint());
  const QString text = LineText(place.line);
  qsizetype from = place.column;
  qsizetype to = place.column;
  while (from > 0 && IsWordCharacter(text[from - 1])) --from;
  while (to < text.size() && IsWordCharacter(text[to])) ++to;
  Select({place.line, from}, {place.line, to});
  ShareSelection();
}

void ProtocolView::DragTo(QPoint point) {
  dragPoint_ = point;
  Select(anchor_, PositionAt(point));
}

void ProtocolView::timerEvent(QTimerEvent* event) {
  if (event->timerId() == refresh_.timerId()) {
    Refresh();
    return;
  }
  if (event->timerId() != autoScroll_.timerId()) {
    QAbstractScrollArea::timerEvent(event);
    return;
  }
  const QRect area = viewport()->rect();
  if (dragPoint_.y() < area.top())
    verticalScrollBar()->triggerAction(QAbstractSlider::SliderSingleStepSub);
  if (dragPoint_.y() > area.bottom())
    verticalScrollBar()->triggerAction(QAbstractSlider::SliderSingleStepAdd);
  if (dragPoint_.x() < area.left())
    horizontalScrollBar()->triggerAction(QAbstractSlider::SliderSingleStepSub);
  if (dragPoint_.x() > area.right())
    horizontalScrollBar()->triggerAction(QAbstractSlider::SliderSingleStepAdd);
  DragTo(dragPoint_);
}

void ProtocolView::contextMenuEvent(QContextMenuEvent* event) {
  QMenu menu(this);
  QAction* copy = menu.addAction(MenuText("&Copy", QKeySequence::Copy), this, &ProtocolView::Copy);
  copy->setEnabled(HasSelection());
  QAction* all = menu.addAction(MenuText("Select All", QKeySequence::SelectAll), this,
                                &ProtocolView::SelectAll);
  all->setEnabled(lineCount_ > 0);
  menu.exec(event->globalPos());
}

}  // namespace mirel
