#include "gui/protocol_window.h"

#include <QFontDatabase>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QScreen>
#include <QVBoxLayout>
#include <vector>

#include "gui/protocol_view.h"

namespace mirel {
namespace {

constexpr int kCharacterHeight = 12;  // pixels

// Judged by the glyphs: some monospaced fonts do not declare themselves fixed-pitch.
bool IsMonospaced(const QFont& font) {
  const QFontMetrics metrics(font);
  return metrics.horizontalAdvance(QLatin1Char('i')) == metrics.horizontalAdvance(QLatin1Char('W'));
}

QFont ViewFont() {
  QFont font(QStringLiteral("Courier New"));
  font.setStyleHint(QFont::TypeWriter);
  font.setPixelSize(kCharacterHeight);
  if (!IsMonospaced(font)) {
    font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    font.setPixelSize(kCharacterHeight);
  }
  return font;
}

// The screens' areas without panels and docks, the primary screen first.
std::vector<WindowBounds> AvailableScreenAreas() {
  std::vector<WindowBounds> areas;
  const auto add = [&areas](const QScreen* screen) {
    const QRect area = screen->availableGeometry();
    areas.push_back({area.x(), area.y(), area.width(), area.height()});
  };
  const QScreen* primary = QGuiApplication::primaryScreen();
  // The primary screen is added first and skipped in the loop, so it is not listed twice. Without
  // any screen the list is empty.
  if (primary != nullptr) add(primary);
  for (const QScreen* screen : QGuiApplication::screens()) {
    if (screen != primary) add(screen);
  }
  return areas;
}

}  // namespace

void ApplyWindowBounds(QWidget& window, const WindowBounds& bounds) {
  const WindowBounds fitted = FitOntoScreens(bounds, AvailableScreenAreas());
  // The frame's extent is known once the window system has decorated the window; before that the
  // bounds are taken as the client's.
  const QSize frameExtra = window.frameGeometry().size() - window.geometry().size();
  // move places the frame's corner but resize sets the client's size, so the frame is subtracted
  // only there. With a frame adding 16 × 39, outer bounds of 500 × 400 give a client of 484 × 361.
  window.move(fitted.left, fitted.top);
  window.resize(fitted.width - frameExtra.width(), fitted.height - frameExtra.height());
}

WindowBounds OuterBounds(const QWidget& window) {
  const QRect frame = window.frameGeometry();
  return {frame.x(), frame.y(), frame.width(), frame.height()};
}

ProtocolWindow::ProtocolWindow(ProtocolLog& log, WindowGeometry& placement, QWidget* parent)
    : QWidget(parent, Qt::Window),
      log_(log),
      placement_(placement),
      view_(new ProtocolView(log.Lines())) {
  setWindowTitle(QStringLiteral("Protocol"));
  view_->setAccessibleName(windowTitle());  // what a screen reader calls the text
  // Closing this window must not end the program; only the main window does.
  setAttribute(Qt::WA_QuitOnClose, false);

  view_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  view_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  view_->setFont(ViewFont());
  QPalette palette = view_->palette();
  palette.setColor(QPalette::Text, Qt::black);
  view_->setPalette(palette);
  view_->setCursor(Qt::ForbiddenCursor);
  view_->viewport()->setCursor(Qt::ForbiddenCursor);

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(view_);
  setFocusProxy(view_);

  log_.SetLineListener([this](const std::string&) { view_->LinesAppended(); });

  ApplyWindowBounds(*this, placement_.Bounds());
  placement_.SetListener([this](const WindowBounds& bounds) { ApplyWindowBounds(*this, bounds); });
}

ProtocolWindow::~ProtocolWindow() {
  // A line logged after this window is gone would otherwise be appended to a deleted memo.
  log_.SetLineListener({});
  placement_.SetListener({});
}

void ProtocolWindow::moveEvent(QMoveEvent* event) {
  QWidget::moveEvent(event);
  // Runs for the operator's moves and those of ApplyWindowBounds alike, so the placement also
  // hears of bounds that were fitted onto the screens.
  placement_.Track(OuterBounds(*this));
}

void ProtocolWindow::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  placement_.Track(OuterBounds(*this));
}

}  // namespace mirel
