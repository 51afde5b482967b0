#include "gui/panel_view.h"

#include <QLabel>
#include <QPainter>
#include <QPushButton>

namespace mirel {
namespace {

constexpr int kTitlePixels = 13;
constexpr int kTitleTop = 3;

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
    auto* button = new QPushButton(ToQt(model.Caption()), this);
    button->setToolTip(ToQt(model.Hint()));
    QFont captionFont = font();
    captionFont.setBold(model.BoldCaption());
    button->setFont(captionFont);
    button->setFocusPolicy(Qt::NoFocus);
    connect(button, &QPushButton::clicked, this, [&model] { model.Click(); });
    widget = button;
  } else {
    auto* label = new QLabel(this);
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    label->setWordWrap(static_cast<const Label&>(child).WordWrap());
    label->setTextFormat(Qt::PlainText);
    widget = label;
  }
  widget->setObjectName(ToQt(child.Name()));
  widget->setGeometry(ToRect(child.Bounds()));
  widgets_[&child] = widget;
  Refresh(child);
}

void PanelView::Refresh(const Control& child) {
  if (child.Kind() != ElementKind::Label) return;  // buttons never change
  auto found = widgets_.find(&child);
  if (found == widgets_.end()) return;
  const auto& model = static_cast<const Label&>(child);
  auto* label = static_cast<QLabel*>(found->second);
  label->setText(DisplayText(model.Text()));
  QFont labelFont = font();
  labelFont.setPixelSize(model.FontPixelSize() > 0 ? model.FontPixelSize() : fontPixels_);
  labelFont.setBold(model.Bold());
  label->setFont(labelFont);
  QPalette colours = label->palette();
  const Rgb color = model.Color();
  colours.setColor(QPalette::WindowText, QColor(color.red, color.green, color.blue));
  label->setPalette(colours);
}

void PanelView::paintEvent(QPaintEvent* event) {
  QWidget::paintEvent(event);
  QPainter painter(this);
  painter.setPen(QPen(Qt::black, 1, Qt::SolidLine));
  for (const PathLine& line : panel_.Lines()) {
    painter.setPen(QPen(Qt::black, 1, line.dotted ? Qt::DotLine : Qt::SolidLine));
    painter.drawLine(line.x1, line.y1, line.x2, line.y2);
  }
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
