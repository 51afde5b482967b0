// What assistive technology (a screen reader such as Orca, through AT-SPI) is given of a protocol
// view: a read-only multi-line text, the view's lines joined by '\n', with the view's selection and
// keyboard caret. Offsets are in UTF-16 units, clamped to what an int holds. Every question is
// answered from the lines it concerns; only a request for the whole text builds the whole text.
//
// Thread safety: user-interface thread only.
#pragma once

#include <QAccessibleInterface>
#include <QPoint>
#include <QRect>
#include <QString>
#include <utility>

class QObject;

namespace mirel {

// A string read with Qt's own rules for characters, words, sentences and lines (the defaults of
// QAccessibleTextInterface, as Qt's text boxes give them). The view runs them on the few lines
// around an offset, so that those are found without the whole text.
class AccessibleString final : public QAccessibleTextInterface {
 public:
  explicit AccessibleString(QString text) : text_(std::move(text)) {}

  QString text(int start, int end) const override { return text_.mid(start, end - start); }
  int characterCount() const override { return static_cast<int>(text_.size()); }

  // The rules ask nothing else of it.
  void selection(int, int* start, int* end) const override { *start = *end = 0; }
  int selectionCount() const override { return 0; }
  void addSelection(int, int) override {}
  void removeSelection(int) override {}
  void setSelection(int, int, int) override {}
  int cursorPosition() const override { return 0; }
  void setCursorPosition(int) override {}
  QRect characterRect(int) const override { return {}; }
  int offsetAtPoint(const QPoint&) const override { return -1; }
  void scrollToSubstring(int, int) override {}
  QString attributes(int, int* start, int* end) const override {
    *start = *end = 0;
    return {};
  }

 private:
  QString text_;
};

// The interface factory that ProtocolView installs (QAccessible::installFactory).
QAccessibleInterface* ProtocolViewAccessibleFactory(const QString& className, QObject* object);

}  // namespace mirel
