// The protocol window's text: a read-only view of the protocol's lines that lays out only the
// lines in sight, so that its cost does not grow with the protocol. One row per line in the
// widget's (fixed-pitch) font; scrolled by whole lines vertically and by pixels horizontally. While
// scrolled to the bottom it follows the newest line; scrolled up, it stays where it is. New lines
// reach the scroll bars and the screen within 30 ms, together.
//
// Text is selected with the mouse (drag, Shift+click, double-click for a word), from the keyboard
// caret with the Shift keys of a text box (Shift+arrows, Shift+Page Up/Down, Shift+Home/End,
// Ctrl+Shift+Home/End), or all of it with Ctrl+A, and copied with Ctrl+C or the context menu, as in
// a read-only text box; a mouse selection also becomes the desktop's primary selection where there
// is one. The arrows, Page Up/Down, Home and End without Shift scroll. The caret stays at the end
// of the text until a click or a Shift key places it, and shows while the view has the focus.
//
// Assistive technology reads it as a read-only multi-line text (protocol_view_accessible.h): the
// lines joined by '\n', offsets in UTF-16 units. The offsets are computed from the store on first
// demand and extended as lines arrive, so that a view nobody reads that way pays nothing for them.
// New lines are announced while the view follows the newest line, and so is every change of the
// selection or the caret.
//
// Thread safety: user-interface thread only.
#pragma once

#include <QAbstractScrollArea>
#include <QBasicTimer>
#include <QPoint>
#include <QRect>
#include <QString>
#include <QTextLayout>
#include <algorithm>
#include <compare>
#include <optional>
#include <vector>

#include "protocol/protocol_lines.h"

namespace mirel {

class ProtocolView final : public QAbstractScrollArea {
  Q_OBJECT

 public:
  // A place between two characters: a line and a column of its text (in UTF-16 units).
  struct Position {
    qsizetype line = 0;
    qsizetype column = 0;
    auto operator<=>(const Position&) const = default;
  };

  // Shows the lines already in the store; LinesAppended takes in later ones.
  explicit ProtocolView(const ProtocolLines& lines, QWidget* parent = nullptr);

  // Takes in the lines appended to the store since the last call; they are in LineCount() at once
  // and on the screen with the next refresh.
  void LinesAppended();

  qsizetype LineCount() const { return lineCount_; }
  // A line as shown, a line end inside it as a blank.
  QString LineText(qsizetype line) const;
  // The line shown in the top row.
  qsizetype FirstVisibleLine() const;

  bool HasSelection() const { return anchor_ != cursor_; }
  // The selected text, its lines joined by '\n'.
  QString SelectedText() const;
  void SelectAll();
  // Puts the selected text on the clipboard; without a selection it does nothing.
  void Copy() const;

  // The selection's ends in text order, equal without a selection.
  Position SelectionStart() const { return std::min(anchor_, cursor_); }
  Position SelectionEnd() const { return std::max(anchor_, cursor_); }
  // The keyboard caret: the selection's moving end, or the end of the text until it is placed.
  Position Caret() const;
  // Selects from anchor to caret (nothing when they are equal) and places the caret there.
  void Select(Position anchor, Position caret);
  // The end of the last line; {0, 0} without lines.
  Position EndOfText() const;
  // The text between two places, lines joined by '\n'.
  QString TextBetween(Position start, Position end) const;

  // The text's offsets: lines joined by '\n', in UTF-16 units.
  qsizetype CharacterCount() const;
  qsizetype OffsetOf(Position place) const;
  // The place at an offset, clamped to the text; an offset at a line's end is in that line.
  Position PositionOf(qsizetype offset) const;

  // The place nearest to a point of the viewport; lines above and below give the ends.
  Position PositionAt(QPoint point) const;
  // The character after a place in the viewport's coordinates (a blank's width at a line's end);
  // empty when its line is out of sight.
  QRect CharacterRect(Position place) const;
  // Scrolls so that a place is in sight.
  void ScrollTo(Position place);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void changeEvent(QEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;
  void timerEvent(QTimerEvent* event) override;

 private:
  // Brings the scroll bars and the screen up to the lines taken in.
  void Refresh();
  int LineHeight() const;
  // Rows of the viewport that show a whole line.
  qsizetype RowsInSight() const;
  bool FollowsNewestLine() const;
  void UpdateScrollBars();
  // Moves the selection's moving end to the place under the mouse.
  void DragTo(QPoint point);
  void ShareSelection() const;
  // Where a Shift key or a Shift+click extends the selection from.
  Position SelectionAnchor() const;
  // Where a selecting key (Shift+arrow, …) moves the caret; nothing for any other key.
  std::optional<Position> CaretTarget(const QKeyEvent& event) const;
  // The next (or previous) place of the caret by characters or by words, across line ends.
  Position Step(Position from, bool forward, QTextLayout::CursorMode mode) const;
  // Tells assistive technology of lines [from, to) added at the end of the text.
  void AnnounceLines(qsizetype from, qsizetype to);
  void AnnounceSelection(Position oldStart, Position oldEnd, Position oldCaret);
  // Extends lineEnds_ to line (included) or to every line taken in.
  void ComputeOffsetsTo(qsizetype line) const;

  const ProtocolLines& lines_;
  qsizetype lineCount_ = 0;       // lines taken in from the store
  qsizetype refreshedCount_ = 0;  // lines taken in at the latest refresh
  qsizetype widestColumns_ = 0;   // characters of the longest line taken in
  QBasicTimer refresh_;           // runs from the first line taken in after a refresh
  Position anchor_;               // where the selection began
  Position cursor_;               // its moving end; the selection lies between the two
  bool caretPlaced_ = false;      // while false, the caret stays at the end of the text
  bool dragging_ = false;
  QPoint dragPoint_;        // the mouse's latest place in the viewport while dragging
  QBasicTimer autoScroll_;  // scrolls towards the mouse while it is dragged beyond the viewport
  // Offset just past each line's '\n' (past its end for the last line, as if it had one), computed
  // on demand: empty until the offsets are first asked for.
  mutable std::vector<qsizetype> lineEnds_;
};

}  // namespace mirel
