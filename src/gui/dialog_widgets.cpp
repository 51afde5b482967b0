#include "gui/dialog_widgets.h"

#include <QFocusEvent>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QStyleOptionFrame>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>
#include <numbers>

namespace mirel {

void CaptionLabel::mousePressEvent(QMouseEvent* event) {
  QLabel::mousePressEvent(event);
  if (event->button() == Qt::LeftButton && onClicked) onClicked();
}

namespace {

// QLineEdit's margin on either side of its text (QLineEditPrivate::horizontalMargin).
constexpr int kLineEditTextMargin = 2;

// The width of the widest of the texts in the font, in whole pixels.
int WidestAdvance(const QFont& font, const QStringList& texts) {
  const QFontMetricsF metrics(font);
  qreal widest = 0;
  for (const QString& text : texts) widest = std::max(widest, metrics.horizontalAdvance(text));
  return static_cast<int>(std::ceil(widest));
}

}  // namespace

// The boxes of a column may be made wider than they need, so that they line up.
FieldEdit::FieldEdit(QStringList widestTexts) : widestTexts_(std::move(widestTexts)) {
  setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Fixed);
}

// The room in which QLineEdit shows a text from its start without scrolling: the text and a pixel
// for the cursor, its margins on either side and the text margins; around that the style's frame.
QSize FieldEdit::sizeHint() const {
  ensurePolished();
  const QMargins margins = textMargins();
  const int contents = WidestAdvance(font(), widestTexts_) + 1 + 2 * kLineEditTextMargin +
                       margins.left() + margins.right();
  QStyleOptionFrame option;
  initStyleOption(&option);
  const int height = QLineEdit::sizeHint().height();
  const QSize framed =
      style()->sizeFromContents(QStyle::CT_LineEdit, &option, QSize(contents, height), this);
  return {framed.width(), height};
}

void FieldEdit::focusOutEvent(QFocusEvent* event) {
  QLineEdit::focusOutEvent(event);
  const Qt::FocusReason reason = event->reason();
  const bool windowLostFocus = reason == Qt::ActiveWindowFocusReason ||
                               reason == Qt::PopupFocusReason || reason == Qt::MenuBarFocusReason;
  if (!windowLostFocus && onLeft) onLeft();
}

void FieldEdit::keyPressEvent(QKeyEvent* event) {
  const bool plain = (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
  if (plain && onStep && (event->key() == Qt::Key_Up || event->key() == Qt::Key_Down)) {
    onStep(event->key() == Qt::Key_Up ? +1 : -1);
    return;
  }
  QLineEdit::keyPressEvent(event);
}

ValueLabel::ValueLabel(QStringList widestTexts) : widestTexts_(std::move(widestTexts)) {
  setIndent(3);
  setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Preferred);
}

QSize ValueLabel::sizeHint() const {
  const QMargins margins = contentsMargins();
  const int width = WidestAdvance(font(), widestTexts_) + indent() + 2 * margin() + margins.left() +
                    margins.right();
  return {width, QLabel::sizeHint().height()};
}

void FittingLabel::paintEvent(QPaintEvent*) {
  QFont fitted = font();
  const int needed = QFontMetrics(fitted).horizontalAdvance(text());
  const int room = contentsRect().width();
  if (needed > room && room > 0 && fitted.pixelSize() > 0)
    fitted.setPixelSize(std::max(1, fitted.pixelSize() * room / needed));
  QPainter painter(this);
  painter.setFont(fitted);
  painter.setPen(palette().color(foregroundRole()));
  painter.drawText(contentsRect(), static_cast<int>(alignment()), text());
}

namespace {

constexpr int kArrowWidth = 13;

QToolButton* MakeArrow(Qt::ArrowType arrow, QWidget* parent) {
  auto* button = new QToolButton(parent);
  button->setArrowType(arrow);
  button->setAutoRepeat(true);
  button->setFocusPolicy(Qt::NoFocus);
  button->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Ignored);
  button->setFixedWidth(kArrowWidth);
  return button;
}

}  // namespace

ArrowPair::ArrowPair(const QString& fieldCaption, QWidget* parent)
    : QWidget(parent), up_(MakeArrow(Qt::UpArrow, this)), down_(MakeArrow(Qt::DownArrow, this)) {
  up_->setAccessibleName(QStringLiteral("Увеличить: ") + fieldCaption);
  up_->setAccessibleDescription(QStringLiteral("То же делает клавиша «Вверх» в поле ввода"));
  down_->setAccessibleName(QStringLiteral("Уменьшить: ") + fieldCaption);
  down_->setAccessibleDescription(QStringLiteral("То же делает клавиша «Вниз» в поле ввода"));
  setFixedWidth(kArrowWidth);
  setMinimumHeight(12);
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  column->addWidget(up_);
  column->addWidget(down_);
  connect(up_, &QToolButton::clicked, this, [this] {
    if (onStep) onStep(+1);
  });
  connect(down_, &QToolButton::clicked, this, [this] {
    if (onStep) onStep(-1);
  });
}

ProductPicture::ProductPicture(int width, int height, QWidget* parent) : QWidget(parent) {
  setFixedSize(width, height);
  setAttribute(Qt::WA_TranslucentBackground);
}

namespace {

// One module: a blue case with its channel letter and a lit power lamp.
void DrawModule(QPainter& painter, const QRectF& bounds, const QString& letter) {
  QLinearGradient shade(bounds.topLeft(), bounds.bottomLeft());
  shade.setColorAt(0, QColor(92, 130, 190));
  shade.setColorAt(1, QColor(36, 62, 112));
  painter.setPen(QPen(QColor(24, 40, 72), 1));
  painter.setBrush(shade);
  painter.drawRoundedRect(bounds, 4, 4);
  QFont letterFont = painter.font();
  letterFont.setBold(true);
  letterFont.setPixelSize(static_cast<int>(bounds.height() * 0.55));
  painter.setFont(letterFont);
  painter.setPen(Qt::white);
  painter.drawText(bounds, Qt::AlignCenter, letter);
  const double lamp = bounds.height() * 0.12;
  painter.setPen(Qt::NoPen);
  painter.setBrush(QColor(80, 230, 110));
  painter.drawEllipse(QPointF(bounds.right() - 2 * lamp, bounds.top() + 2 * lamp), lamp, lamp);
}

}  // namespace

void ProductPicture::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const QRectF area = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
  const double moduleWidth = std::min(area.height() * 1.2, area.width() / 5);
  const QRectF moduleA(area.left(), area.top() + 2, moduleWidth, area.height() - 4);
  const QRectF moduleB(area.right() - moduleWidth, area.top() + 2, moduleWidth, area.height() - 4);
  DrawModule(painter, moduleA, QStringLiteral("A"));
  DrawModule(painter, moduleB, QStringLiteral("B"));

  // The channel: a tone with the ripple of noise and interference on it, between two wires.
  const double left = moduleA.right() + 6;
  const double right = moduleB.left() - 6;
  const double middle = area.center().y();
  const double amplitude = area.height() * 0.3;
  painter.setPen(QPen(QColor(150, 150, 150), 1));
  painter.drawLine(QPointF(moduleA.right(), middle), QPointF(moduleB.left(), middle));
  QPainterPath wave;
  constexpr int kSteps = 400;
  constexpr double kTwoPi = 2 * std::numbers::pi;
  for (int i = 0; i <= kSteps; ++i) {
    const double t = static_cast<double>(i) / kSteps;
    const double envelope = std::sin(std::numbers::pi * t);
    const double y = std::sin(kTwoPi * 5 * t) + 0.18 * std::sin(kTwoPi * 41 * t) +
                     0.12 * std::sin(kTwoPi * 73 * t + 1);
    const QPointF point(left + t * (right - left), middle - amplitude * envelope * y / 1.3);
    if (i == 0)
      wave.moveTo(point);
    else
      wave.lineTo(point);
  }
  painter.setPen(QPen(QColor(0, 120, 70), 1.6));
  painter.setBrush(Qt::NoBrush);
  painter.drawPath(wave);
}

}  // namespace mirel
