#include "response_plot.h"

#include <QBrush>
#include <QColor>
#include <QFont>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QPen>
#include <QPointF>
#include <QRectF>
#include <QString>
#include <QtGlobal>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <limits>
#include <utility>
#include <vector>

#include "commands/characteristic_file.h"
#include "commands/spline.h"

namespace mirel::meters {
namespace {

constexpr int kWidth = 1100;
constexpr int kHeight = 900;
constexpr double kLowFrequency_Hz = 0.0;
constexpr double kHighFrequency_Hz = 4000.0;
constexpr double kSplineStep_Hz = 10.0;
const QColor kFileColour(200, 40, 40);
const QColor kMeasuredColour(30, 80, 200);
const QColor kGridColour(225, 225, 225);

// Qt's remarks about the session (no runtime folder and the like) are not the user's concern;
// its errors are.
void PassOnErrors(QtMsgType type, const QMessageLogContext&, const QString& message) {
  if (type == QtCriticalMsg || type == QtFatalMsg) {
    std::fprintf(stderr, "pelta-meter: %s\n", message.toLocal8Bit().constData());
  }
}

// Text rendering needs an application object; the offscreen platform needs no display.
void EnsureApplication() {
  if (QGuiApplication::instance() != nullptr) return;
  qInstallMessageHandler(PassOnErrors);
  static char name[] = "pelta-meter";
  static char platformOption[] = "-platform";
  static char platform[] = "offscreen";
  static char* arguments[] = {name, platformOption, platform, nullptr};
  static int count = 3;
  static QGuiApplication application(count, arguments);
}

std::string ReadTable(const std::string& path, CharacteristicTable& table) {
  switch (ReadCharacteristicFile(path.c_str(), table)) {
    case kReadOk:
      return {};
    case kReadCannotOpen:
      return path + ": cannot be opened";
    case kReadTooManyPoints:
      return path + ": more than 512 points";
    case kReadNotAscending:
      return path + ": the frequencies do not ascend";
    default:
      return path +
             ": not a characteristic file (a line over 79 characters, no end line, or "
             "fewer than two points)";
  }
}

struct Panel {
  QString title;
  const char* unit;
  std::vector<QPointF> filePoints = {};
  std::vector<QPointF> fileSpline = {};
  std::vector<QPointF> measured = {};
  QString fileLegend = {};
  QString measuredLegend = {};
};

// The file's points and spline; the measured values moved onto the file by the mean difference
// over the file's range.
Panel MakePanel(QString title, const char* unit, const CharacteristicTable* table,
                const std::string& fileName, std::vector<QPointF> measured) {
  Panel panel{.title = std::move(title), .unit = unit, .measured = std::move(measured)};
  panel.measuredLegend = "measured";
  if (table == nullptr) return panel;
  const CubicSpline spline(table->frequency_Hz.data(), table->value.data(), table->count);
  const double first = table->frequency_Hz[0];
  const double last = table->frequency_Hz[table->count - 1];
  for (int i = 0; i < table->count; ++i) {
    if (std::isfinite(table->value[i])) {
      panel.filePoints.emplace_back(table->frequency_Hz[i], table->value[i]);
    }
  }
  for (double f = first; f <= last; f += kSplineStep_Hz) {
    const double value = spline(static_cast<float>(f));
    if (std::isfinite(value)) panel.fileSpline.emplace_back(f, value);
  }
  double difference = 0.0;
  int count = 0;
  for (const QPointF& point : panel.measured) {
    if (point.x() < first || point.x() > last) continue;
    difference += spline(static_cast<float>(point.x())) - point.y();
    ++count;
  }
  const double shift = count > 0 && std::isfinite(difference) ? difference / count : 0.0;
  for (QPointF& point : panel.measured) point.setY(point.y() + shift);
  panel.fileLegend = QString::fromStdString(fileName);
  panel.measuredLegend = QString("measured %1 %2 %3")
                             .arg(shift < 0 ? "−" : "+")
                             .arg(std::abs(shift), 0, 'f', 2)
                             .arg(unit);
  return panel;
}

struct Axis {
  double low;
  double high;
  double step;
};

// A range with round ticks around the values, at least 1 unit wide.
Axis ValueAxis(const Panel& panel) {
  double low = std::numeric_limits<double>::infinity();
  double high = -low;
  for (const auto* series : {&panel.filePoints, &panel.fileSpline, &panel.measured}) {
    for (const QPointF& point : *series) {
      low = std::min(low, point.y());
      high = std::max(high, point.y());
    }
  }
  if (!(low <= high)) low = 0.0, high = 1.0;
  if (high - low < 1.0) {
    const double middle = 0.5 * (low + high);
    low = middle - 0.5;
    high = middle + 0.5;
  }
  const double rough = (high - low) / 6.0;
  const double magnitude = std::pow(10.0, std::floor(std::log10(rough)));
  double step = magnitude;
  for (const double factor : {1.0, 2.0, 5.0, 10.0}) {
    step = factor * magnitude;
    if (step >= rough) break;
  }
  return {std::floor(low / step) * step, std::ceil(high / step) * step, step};
}

enum class Marks { kLine, kDots, kRings };

void DrawSeries(QPainter& painter, const std::vector<QPointF>& points, const QColor& colour,
                Marks marks, const std::function<QPointF(QPointF)>& place) {
  if (marks == Marks::kLine) {
    painter.setPen(QPen(colour, 1.5));
    if (points.size() < 2) return;
    QPainterPath path(place(points[0]));
    for (size_t i = 1; i < points.size(); ++i) path.lineTo(place(points[i]));
    painter.drawPath(path);
    return;
  }
  painter.setPen(QPen(colour, marks == Marks::kRings ? 2.0 : 1.0));
  painter.setBrush(marks == Marks::kRings ? QBrush(Qt::NoBrush) : QBrush(colour));
  const double radius = marks == Marks::kRings ? 5.5 : 2.5;
  for (const QPointF& point : points) painter.drawEllipse(place(point), radius, radius);
  painter.setBrush(Qt::NoBrush);
}

void DrawPanel(QPainter& painter, const QRectF& area, const Panel& panel) {
  const QRectF plot = area.adjusted(80, 60, -30, -50);
  const Axis axis = ValueAxis(panel);
  const auto place = [&](QPointF point) {
    const double x = (point.x() - kLowFrequency_Hz) / (kHighFrequency_Hz - kLowFrequency_Hz);
    const double y = (point.y() - axis.low) / (axis.high - axis.low);
    return QPointF(plot.left() + x * plot.width(), plot.bottom() - y * plot.height());
  };
  painter.setFont(QFont("DejaVu Sans", 10));
  for (double f = kLowFrequency_Hz; f <= kHighFrequency_Hz; f += 500.0) {
    const double x = place({f, axis.low}).x();
    painter.setPen(kGridColour);
    painter.drawLine(QPointF(x, plot.top()), QPointF(x, plot.bottom()));
    painter.setPen(Qt::black);
    painter.drawText(QRectF(x - 40, plot.bottom() + 4, 80, 20), Qt::AlignHCenter,
                     QString::number(f, 'f', 0));
  }
  for (double value = axis.low; value <= axis.high + axis.step / 2; value += axis.step) {
    const double y = place({kLowFrequency_Hz, value}).y();
    painter.setPen(kGridColour);
    painter.drawLine(QPointF(plot.left(), y), QPointF(plot.right(), y));
    painter.setPen(Qt::black);
    painter.drawText(QRectF(plot.left() - 75, y - 10, 68, 20), Qt::AlignRight | Qt::AlignVCenter,
                     QString::number(value, 'g', 4));
  }
  painter.setPen(Qt::black);
  painter.drawRect(plot);
  painter.drawText(QRectF(plot.left(), plot.bottom() + 24, plot.width(), 20), Qt::AlignHCenter,
                   "Frequency, Hz");
  painter.setFont(QFont("DejaVu Sans", 12, QFont::Bold));
  painter.drawText(QRectF(plot.left(), area.top() + 8, plot.width(), 24), Qt::AlignLeft,
                   panel.title);

  painter.setClipRect(plot);
  DrawSeries(painter, panel.measured, kMeasuredColour, Marks::kLine, place);
  DrawSeries(painter, panel.measured, kMeasuredColour, Marks::kDots, place);
  DrawSeries(painter, panel.fileSpline, kFileColour, Marks::kLine, place);
  DrawSeries(painter, panel.filePoints, kFileColour, Marks::kRings, place);
  painter.setClipping(false);

  // The legend above the plot, at its right.
  painter.setFont(QFont("DejaVu Sans", 10));
  double y = area.top() + 8;
  const auto legend = [&](const QString& text, const QColor& colour, Marks marks) {
    const QPointF mark(plot.right() - 270, y + 10);
    painter.setPen(QPen(colour, 1.5));
    painter.drawLine(mark - QPointF(14, 0), mark + QPointF(14, 0));
    DrawSeries(painter, {mark}, colour, marks, [](QPointF point) { return point; });
    painter.setPen(Qt::black);
    painter.drawText(QRectF(mark.x() + 24, y, 250, 20), Qt::AlignVCenter, text);
    y += 20;
  };
  if (!panel.fileLegend.isEmpty()) legend(panel.fileLegend, kFileColour, Marks::kRings);
  legend(panel.measuredLegend, kMeasuredColour, Marks::kDots);
}

std::string FileName(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

std::string WriteResponsePlot(const PlotRequest& request) {
  if (request.response.empty()) {
    return "nothing to draw: no attenuation and group delay were measured (IN needs the "
           "multitone or a sweep)";
  }
  CharacteristicTable amplitude;
  CharacteristicTable groupDelay;
  for (const auto& [path, table] : {std::pair{&request.amplitudeFile, &amplitude},
                                    std::pair{&request.groupDelayFile, &groupDelay}}) {
    if (path->empty()) continue;
    if (std::string error = ReadTable(*path, *table); !error.empty()) return error;
  }
  std::vector<QPointF> attenuation;
  std::vector<QPointF> delay;
  for (const ResponsePoint& point : request.response) {
    if (std::isfinite(point.attenuation_dB)) {
      attenuation.emplace_back(point.frequency_Hz, point.attenuation_dB);
    }
    if (std::isfinite(point.groupDelay_ms))
      delay.emplace_back(point.frequency_Hz, point.groupDelay_ms);
  }
  EnsureApplication();
  QImage image(kWidth, kHeight, QImage::Format_RGB32);
  image.fill(Qt::white);
  QPainter painter(&image);
  painter.setRenderHint(QPainter::Antialiasing);
  const double half = kHeight / 2.0;
  DrawPanel(painter, QRectF(0, 0, kWidth, half),
            MakePanel("Attenuation, dB", "dB", request.amplitudeFile.empty() ? nullptr : &amplitude,
                      FileName(request.amplitudeFile), std::move(attenuation)));
  DrawPanel(painter, QRectF(0, half, kWidth, half),
            MakePanel("Group delay, ms (measured relative to 1850 Hz)", "ms",
                      request.groupDelayFile.empty() ? nullptr : &groupDelay,
                      FileName(request.groupDelayFile), std::move(delay)));
  painter.end();
  if (!image.save(QString::fromStdString(request.path), "PNG")) {
    return request.path + ": cannot be written";
  }
  return {};
}

}  // namespace mirel::meters
