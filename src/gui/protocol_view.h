// The protocol window's text: a read-only view of the protocol's lines that lays out only the
// lines in sight, so that its cost does not grow with the protocol. One row per line in the
// widget's (fixed-pitch) font; scrolled by whole lines vertically and by pixels horizontally. While
// scrolled to the bottom it follows the newest line; scrolled up, it stays where it is. New lines
// reach the scroll bars and the screen within 30 ms, together.
//
// Text is selected with the mouse (drag, Shift+click, double-click for a word) or all of it with
// Ctrl+A, and copied with Ctrl+C or the context menu, as in a read-only text box; a mouse
// selection also becomes the desktop's primary selection where there is one.
//
// Thread safety: user-interface thread only.
#pragma once

#include <QAbstractScrollArea>
#include <QBasicTimer>
#include <QPoint>
#include <QString>
#include <compare>

#include "protocol/protocol_lines.h"

namespace mirel {

class ProtocolView final : public QAbstractScrollArea {
  Q_OBJECT

 public:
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
  // A place between two characters: a line and a column of its text (in UTF-16 units).
  struct Position {
    qsizetype line = 0;
    qsizetype column = 0;
    auto operator<=>(const Position&) const = default;
  };

  // Brings the scroll bars and the screen up to the lines taken in.
  void Refresh();
  int LineHeight() const;
  // Rows of the viewport that show a whole line.
  qsizetype RowsInSight() const;
  void UpdateScrollBars();
  // The place nearest to a point of the viewport; lines above and below give the ends.
  Position PositionAt(QPoint point) const;
  // Moves the selection's moving end to the place under the mouse.
  void DragTo(QPoint point);
  void SetSelection(Position anchor, Position cursor);
  void ShareSelection() const;

  const ProtocolLines& lines_;
  qsizetype lineCount_ = 0;       // lines taken in from the store
  qsizetype refreshedCount_ = 0;  // lines taken in at the latest refresh
  qsizetype widestColumns_ = 0;   // characters of the longest line taken in
  QBasicTimer refresh_;           // runs from the first line taken in after a refresh
  Position anchor_;               // where the selection began
  Position cursor_;               // its moving end; the selection lies between the two
  bool dragging_ = false;
  QPoint dragPoint_;        // the mouse's latest place in the viewport while dragging
  QBasicTimer autoScroll_;  // scrolls towards the mouse while it is dragged beyond the viewport
};

}  // namespace mirel
