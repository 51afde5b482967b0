// The small widgets of the dialog windows beyond Qt's own: a caption that reports a click, an
// edit box that reports the focus leaving it, a pair of arrows, and the product picture.
//
// Thread safety: user-interface thread only.
#pragma once

#include <QLabel>
#include <QLineEdit>
#include <QStringList>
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

// A field's edit box, at least wide enough to show each of the widest texts whole in its font
// (wider where its grid column is). onLeft runs when the focus moves to another control of the
// window, not when the window itself loses the focus (another window, a popup). The Up and Down
// keys run onStep with +1 and -1, as the arrows beside the box do, when onStep is set.
class FieldEdit final : public QLineEdit {
 public:
  explicit FieldEdit(QStringList widestTexts);

  std::function<void()> onLeft;
  std::function<void(int)> onStep;

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override { return sizeHint(); }

 protected:
  void focusOutEvent(QFocusEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  QStringList widestTexts_;
};

// A field's value that the operator cannot edit, at least wide enough for each of the widest
// texts.
class ValueLabel final : public QLabel {
 public:
  explicit ValueLabel(QStringList widestTexts);

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override { return sizeHint(); }

 private:
  QStringList widestTexts_;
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
// one. They take no focus: the keyboard's arrows reach the edit box instead. For assistive
// technology each is named after what it does to the field of the caption.
class ArrowPair final : public QWidget {
 public:
  explicit ArrowPair(const QString& fieldCaption, QWidget* parent = nullptr);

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
