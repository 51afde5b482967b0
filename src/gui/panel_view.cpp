#include "gui/panel_view.h"

#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <algorithm>
#include <cstdlib>

namespace mirel {
namespace {

constexpr int kTitlePixels = 13;
constexpr int kTitleTop = 3;
constexpr int kFocusFrameWidth = 2;

QString ToQt(const std::string& text) { return QString::fromStdString(text); }

// The core separates lines with LF CR (as the original platform does); a label breaks at LF.
QString DisplayText(const std::string& text) {
  QString shown = ToQt(text);
  shown.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  shown.replace(QStringLiteral("\n\r"), QStringLiteral("\n"));
  shown.replace(QLatin1Char('\r'), QLatin1Char('\n'));
  return shown;
}

QRect ToRect(const Geometry& bounds) { return {bounds.x, bounds.y, bounds.width, bounds.height}; }

QColor ToQt(Rgb color) { return {color.red, color.green, color.blue}; }

// Exactly the pixels the model gives: a solid line is filled as the rectangle it covers.
void DrawLine(QPainter& painter, const PathLine& line) {
  const QColor color = ToQt(line.color);
  const bool across = line.y1 == line.y2;
  const int before = line.width / 2;
  if (line.dotted) {
    painter.setPen(QPen(color, line.width, Qt::DotLine, Qt::FlatCap));
    painter.drawLine(line.x1, line.y1, line.x2, line.y2);
  } else {
    const int length = std::abs(across ? line.x2 - line.x1 : line.y2 - line.y1) + 1;
    const QRect covered =
        across ? QRect(std::min(line.x1, line.x2), line.y1 - before, length, line.width)
               : QRect(line.x1 - before, std::min(line.y1, line.y2), line.width, length);
    painter.fillRect(covered, color);
  }
  if (line.arrowheadLength <= 0) return;
  // The head's tip is the outer edge of the line's last pixel, on the middle of the line; its
  // base lies arrowheadLength pixels back.
  const QPointF along =
      across ? QPointF(line.x2 > line.x1 ? 1 : -1, 0) : QPointF(0, line.y2 > line.y1 ? 1 : -1);
  const QPointF normal = across ? QPointF(0, 1) : QPointF(1, 0);
  const double pixelToMiddle = line.width / 2.0 - before - 0.5;
  const QPointF tip = QPointF(line.x2 + 0.5, line.y2 + 0.5) + along * 0.5 + normal * pixelToMiddle;
  const QPointF base = tip - along * line.arrowheadLength;
  const QPointF head[] = {tip, base + normal * kArrowheadHalfWidth,
                          base - normal * kArrowheadHalfWidth};
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(Qt::NoPen);
  painter.setBrush(color);
  painter.drawPolygon(head, 3);
  painter.restore();
}

// A block button: Tab reaches it when the model says so, Enter presses it as Space does, and the
// focused one wears a frame that stands out on every style.
class BlockButton final : public QPushButton {
 public:
  BlockButton(const Button& model, QWidget* parent) : QPushButton(ToQt(model.Caption()), parent) {
    setFocusPolicy(model.TabStop() ? Qt::StrongFocus : Qt::NoFocus);
  }

 protected:
  void paintEvent(QPaintEvent* event) override {
    QPushButton::paintEvent(event);
    if (!hasFocus()) return;
    QPainter painter(this);
    painter.setPen(QPen(palette().color(QPalette::Highlight), kFocusFrameWidth));
    painter.setBrush(Qt::NoBrush);
    const int inset = kFocusFrameWidth / 2 + 2;
    painter.drawRect(rect().adjusted(inset, inset, -inset - 1, -inset - 1));
  }

  void keyPressEvent(QKeyEvent* event) override {
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) &&
        (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
      animateClick();
      return;
    }
    QPushButton::keyPressEvent(event);
  }
};

}  // namespace

PanelView::PanelView(const Panel& panel, int fontPixels, QWidget* parent)
    : QWidget(parent), panel_(panel), fontPixels_(fontPixels) {
  setObjectName(ToQt(panel.Name()));
  QFont panelFont = font();
  panelFont.setPixelSize(fontPixels_);
  setFont(panelFont);
  QPalette background = palette();
  background.setColor(QPalette::Window, background.color(QPalette::ToolTipBase));
  background.setColor(QPalette::WindowText, Qt::black);
  setPalette(background);
  setAutoFillBackground(true);
  for (int i = 0; i < panel.ChildCount(); ++i) AddChild(panel.Child(i));
  RefreshVisibility();
}

QSize PanelView::sizeHint() const { return {panel_.Bounds().width, panel_.Bounds().height}; }

void PanelView::AddChild(const Control& child) {
  QWidget* widget = nullptr;
  if (child.Kind() == ElementKind::Button) {
    const auto& model = static_cast<const Button&>(child);
    auto* button = new BlockButton(model, this);
    button->setToolTip(ToQt(model.Hint()));
    QFont captionFont = font();
    captionFont.setBold(model.BoldCaption());
    button->setFont(captionFont);
    connect(button, &QPushButton::clicked, this, [&model] { model.Click(); });
    widget = button;
  } else if (child.Kind() == ElementKind::ProgressBar) {
    auto* bar = new QProgressBar(this);
    bar->setRange(0, ProgressBar::kMaximum);
    bar->setTextVisible(false);
    widget = bar;
  } else {
    const auto& model = static_cast<const Label&>(child);
    auto* label = new QLabel(this);
    label->setAlignment((model.Centered() ? Qt::AlignHCenter : Qt::AlignLeft) | Qt::AlignTop);
    label->setWordWrap(model.WordWrap());
    label->setTextFormat(Qt::PlainText);
    widget = label;
  }
  widget->setObjectName(ToQt(child.Name()));
  widget->setGeometry(ToRect(child.Bounds()));
  widgets_[&child] = widget;
  Refresh(child);
}

void PanelView::Refresh(const Control& child) {
  if (child.Kind() == ElementKind::Button) return;  // buttons never change
  auto found = widgets_.find(&child);
  if (found == widgets_.end()) return;
  if (child.Kind() == ElementKind::ProgressBar) {
    const auto& model = static_cast<const ProgressBar&>(child);
    auto* bar = static_cast<QProgressBar*>(found->second);
    bar->setValue(model.Value());
    bar->setVisible(model.Visible());
    return;
  }
  const auto& model = static_cast<const Label&>(child);
  auto* label = static_cast<QLabel*>(found->second);
  label->setText(DisplayText(model.Text()));
  QFont labelFont = font();
  labelFont.setPixelSize(model.FontPixelSize() > 0 ? model.FontPixelSize() : fontPixels_);
  labelFont.setBold(model.Bold());
  label->setFont(labelFont);
  QPalette colours = label->palette();
  colours.setColor(QPalette::WindowText, ToQt(model.Color()));
  label->setPalette(colours);
}

void PanelView::paintEvent(QPaintEvent* event) {
  QWidget::paintEvent(event);
  QPainter painter(this);
  for (const PathLine& line : panel_.Lines()) DrawLine(painter, line);
  if (!panel_.Title().empty()) {
    QFont titleFont = font();
    titleFont.setPixelSize(kTitlePixels);
    titleFont.setBold(true);
    painter.setFont(titleFont);
    painter.setPen(Qt::black);
    painter.drawText(QRect(0, kTitleTop, width(), kTitlePixels + 6),
                     Qt::AlignHCenter | Qt::AlignTop, ToQt(panel_.Title()));
  }
}

}  // namespace mirel
