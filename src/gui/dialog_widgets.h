// The small widgets of the dialog windows beyond Qt's own: a caption that reports a click, an
// edit box that reports the focus leaving it, a pair of arrows, and the product picture.
//
// Thread safety: user-interface thread only.
#pragma once

#include <QLabel>
#include <QLineEdit>
#include <QWidget>
#include <functional>

class QToolButton;

namespace mirel {

// A field's caption: a click runs onClicked (the dialog moves the focus to an edit box).
class CaptionLabel final : public QLabel {
 public:
  using QLabel::QLabel;

  std::function<void()> onClicked;

 protected:
  void mousePressEvent(QMouseEvent* event) override;
};

// The width of a field's value box: a value such as -4000.0 in the font of metrics.
int ValueBoxWidth(const QFontMetrics& metrics);

// A field's edit box, ValueBoxWidth wide. onLeft runs when the focus moves to another control of
// the window, not when the window itself loses the focus (another window, a popup). The Up and Down
// keys run onStep with +1 and -1, as the arrows beside the box do, when onStep is set.
class FieldEdit final : public QLineEdit {
 public:
  FieldEdit();

  std::function<void()> onLeft;
  std::function<void(int)> onStep;

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override { return sizeHint(); }

 protected:
  void focusOutEvent(QFocusEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
};

// A field's value that the operator cannot edit, as wide as an edit box.
class ValueLabel final : public QLabel {
 public:
  ValueLabel();

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override { return sizeHint(); }
};

// One line of text in a font of a size of its own (the about box's product name): where the
// label is narrower than its text, the text is drawn smaller so that it fits.
class FittingLabel final : public QLabel {
 public:
  using QLabel::QLabel;

  QSize minimumSizeHint() const override { return {0, QLabel::minimumSizeHint().height()}; }

 protected:
  void paintEvent(QPaintEvent* event) override;
};

// Two arrow buttons stacked like those of a spin box, as high as the row they stand in. A click
// (and every repeat while one is held) runs onStep with +1 for the upper arrow, -1 for the lower
// one. They take no focus: the keyboard's arrows reach the edit box instead.
class ArrowPair final : public QWidget {
 public:
  explicit ArrowPair(QWidget* parent = nullptr);

  QToolButton* UpButton() const { return up_; }
  QToolButton* DownButton() const { return down_; }

  std::function<void(int)> onStep;

 private:
  QToolButton* up_;
  QToolButton* down_;
};

// The product picture: the two simulator modules, A and B, with the impaired telephone channel
// between them. Drawn on a transparent background at any size.
class ProductPicture final : public QWidget {
 public:
  ProductPicture(int width, int height, QWidget* parent = nullptr);

 protected:
  void paintEvent(QPaintEvent* event) override;
};

}  // namespace mirel
