#include "gui/protocol_view_accessible.h"

#include <QAccessibleWidget>
#include <QPoint>
#include <QRect>
#include <algorithm>
#include <climits>

#include "gui/protocol_view.h"

namespace mirel {
namespace {

int ToInt(qsizetype offset) { return static_cast<int>(std::min<qsizetype>(offset, INT_MAX)); }

enum class Relative { Before, At, After };

class ProtocolViewAccessible final : public QAccessibleWidget, public QAccessibleTextInterface {
 public:
  explicit ProtocolViewAccessible(ProtocolView* view)
      : QAccessibleWidget(view, QAccessible::EditableText) {}

  void* interface_cast(QAccessible::InterfaceType type) override {
    if (type == QAccessible::TextInterface) return static_cast<QAccessibleTextInterface*>(this);
    return QAccessibleWidget::interface_cast(type);
  }

  QAccessible::State state() const override {
    QAccessible::State state = QAccessibleWidget::state();
    state.readOnly = true;
    state.multiLine = true;
    state.selectableText = true;
    return state;
  }

  // A point over the text is the text's, not the viewport's that draws it.
  QAccessibleInterface* childAt(int x, int y) const override {
    QAccessibleInterface* child = QAccessibleWidget::childAt(x, y);
    return child != nullptr && child->object() == View().viewport() ? nullptr : child;
  }

  using QAccessibleWidget::text;
  QString text(int start, int end) const override {
    return View().TextBetween(View().PositionOf(start), View().PositionOf(end));
  }
  int characterCount() const override { return ToInt(View().CharacterCount()); }

  QString textBeforeOffset(int offset, QAccessible::TextBoundaryType boundary, int* start,
                           int* end) const override {
    return TextNear(Relative::Before, offset, boundary, start, end);
  }
  QString textAtOffset(int offset, QAccessible::TextBoundaryType boundary, int* start,
                       int* end) const override {
    return TextNear(Relative::At, offset, boundary, start, end);
  }
  QString textAfterOffset(int offset, QAccessible::TextBoundaryType boundary, int* start,
                          int* end) const override {
    return TextNear(Relative::After, offset, boundary, start, end);
  }

  int selectionCount() const override { return View().HasSelection() ? 1 : 0; }
  void selection(int index, int* start, int* end) const override {
    *start = *end = 0;
    if (index != 0 || !View().HasSelection()) return;
    *start = ToInt(View().OffsetOf(View().SelectionStart()));
    *end = ToInt(View().OffsetOf(View().SelectionEnd()));
  }
  // The view has one selection: adding one replaces it.
  void addSelection(int start, int end) override { setSelection(0, start, end); }
  void removeSelection(int index) override {
    if (index == 0) View().Select(View().Caret(), View().Caret());
  }
  void setSelection(int index, int start, int end) override {
    if (index != 0) return;
    const ProtocolView::Position caret = View().PositionOf(end);
    View().Select(View().PositionOf(start), caret);
    View().ScrollTo(caret);
  }

  int cursorPosition() const override { return ToInt(View().OffsetOf(View().Caret())); }
  void setCursorPosition(int position) override {
    const ProtocolView::Position caret = View().PositionOf(position);
    View().Select(caret, caret);
    View().ScrollTo(caret);
  }

  QRect characterRect(int offset) const override {
    const QRect rect = View().CharacterRect(View().PositionOf(offset));
    if (rect.isEmpty()) return {};
    return {View().viewport()->mapToGlobal(rect.topLeft()), rect.size()};
  }
  int offsetAtPoint(const QPoint& point) const override {
    const QPoint inViewport = View().viewport()->mapFromGlobal(point);
    if (!View().viewport()->rect().contains(inViewport)) return -1;
    return ToInt(View().OffsetOf(View().PositionAt(inViewport)));
  }
  void scrollToSubstring(int start, int end) override {
    View().ScrollTo(View().PositionOf(end));
    View().ScrollTo(View().PositionOf(start));
  }

  // Plain text throughout: one run without attributes.
  QString attributes(int, int* start, int* end) const override {
    *start = 0;
    *end = characterCount();
    return {};
  }

 private:
  ProtocolView& View() const { return *static_cast<ProtocolView*>(widget()); }

  // The text before, at or after an offset by a boundary, as Qt's text boxes give it: a line
  // includes its line end; nothing (offsets -1) beyond the text. By convention the offset -1
  // stands for the text's end and -2 for the caret.
  QString TextNear(Relative relative, int offset, QAccessible::TextBoundaryType boundary,
                   int* start, int* end) const {
    if (offset == -1) offset = characterCount();
    if (offset == -2) offset = cursorPosition();
    *start = *end = -1;
    if (View().LineCount() == 0 || offset < 0 || offset > characterCount()) return {};
    switch (boundary) {
      case QAccessible::NoBoundary:
        if (relative != Relative::At) return {};
        *start = 0;
        *end = characterCount();
        return text(0, *end);
      // A protocol line is a record with no sentence end in it, so a sentence is a line too
      // (Qt's rules would run one sentence on through many lines).
      case QAccessible::SentenceBoundary:
      case QAccessible::ParagraphBoundary:
      case QAccessible::LineBoundary:
        return LineNear(relative, View().PositionOf(offset).line, start, end);
      case QAccessible::CharBoundary:
      case QAccessible::WordBoundary:
        break;
    }
    // At the very end there is no character or word (and Qt's rules would loop there).
    if (relative == Relative::At && offset == characterCount()) return {};
    return PieceNear(relative, offset, boundary, start, end);
  }

  QString LineNear(Relative relative, qsizetype line, int* start, int* end) const {
    const ProtocolView& view = View();
    const qsizetype wanted = line + (relative == Relative::Before  ? -1
                                     : relative == Relative::After ? 1
                                                                   : 0);
    if (wanted < 0 || wanted >= view.LineCount()) return {};
    const ProtocolView::Position from{wanted, 0};
    const ProtocolView::Position to =
        wanted + 1 < view.LineCount() ? ProtocolView::Position{wanted + 1, 0} : view.EndOfText();
    *start = ToInt(view.OffsetOf(from));
    *end = ToInt(view.OffsetOf(to));
    return view.TextBetween(from, to);
  }

  // A character or a word by Qt's rules, run on the offset's line and its neighbours: neither
  // reaches further.
  QString PieceNear(Relative relative, int offset, QAccessible::TextBoundaryType boundary,
                    int* start, int* end) const {
    const ProtocolView& view = View();
    const qsizetype line = view.PositionOf(offset).line;
    const ProtocolView::Position from{std::max<qsizetype>(0, line - 1), 0};
    const qsizetype last = std::min(view.LineCount() - 1, line + 1);
    const AccessibleString piece(view.TextBetween(from, {last, view.LineText(last).size()}));
    const qsizetype base = view.OffsetOf(from);
    const int local = offset - static_cast<int>(base);
    QString found =
        relative == Relative::Before  ? piece.textBeforeOffset(local, boundary, start, end)
        : relative == Relative::After ? piece.textAfterOffset(local, boundary, start, end)
                                      : piece.textAtOffset(local, boundary, start, end);
    if (*start >= 0) *start = ToInt(*start + base);
    if (*end >= 0) *end = ToInt(*end + base);
    return found;
  }
};

}  // namespace

QAccessibleInterface* ProtocolViewAccessibleFactory(const QString&, QObject* object) {
  auto* view = qobject_cast<ProtocolView*>(object);
  return view != nullptr ? new ProtocolViewAccessible(view) : nullptr;
}

}  // namespace mirel
