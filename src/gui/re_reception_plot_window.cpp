#include "gui/re_reception_plot_window.h"

#include <QChart>
#include <QChartView>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineSeries>
#include <QPushButton>
#include <QScatterSeries>
#include <QVBoxLayout>
#include <QValueAxis>
#include <string>

namespace mirel {
namespace {

constexpr double kFrequencyTick_Hz = 500.0;
constexpr double kTimeTick_ms = 5.0;
constexpr int kMessageWidth = 480;  // a wrapped note of a few lines, not a narrow column
constexpr int kFullWidth = 1000;
constexpr int kFullHeight = 700;
const QColor kPointColour(0, 0, 0);
const QColor kSplineColour(32, 96, 192);
const QColor kSynthesisColour(232, 112, 48);

QString ToQt(std::string_view text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

template <typename Series>
Series* MakeSeries(const PlotSeries& points, const QString& name) {
  auto* series = new Series;
  series->setName(name);
  QList<QPointF> list;
  list.reserve(static_cast<qsizetype>(points.size()));
  for (const PlotPoint& point : points) list.append(QPointF(point.x, point.y));
  series->replace(list);
  return series;
}

QValueAxis* MakeAxis(const QString& title, double low, double high) {
  auto* axis = new QValueAxis;
  axis->setTitleText(title);
  axis->setRange(low, high);
  return axis;
}

// A fixed axis with ticks on round values (multiples of interval).
QValueAxis* MakeFixedAxis(const QString& title, double low, double high, double interval) {
  QValueAxis* axis = MakeAxis(title, low, high);
  axis->setTickType(QValueAxis::TicksDynamic);
  axis->setTickAnchor(0.0);
  axis->setTickInterval(interval);
  axis->setLabelFormat(QStringLiteral("%g"));
  return axis;
}

// The value axis: round ends around the range.
QValueAxis* MakeValueAxis(const QString& title, PlotRange range) {
  QValueAxis* axis = MakeAxis(title, range.low, range.high);
  axis->applyNiceNumbers();
  axis->setLabelFormat(QStringLiteral("%g"));
  return axis;
}

QChartView* MakeChartView(QChart* chart, const char* name, QValueAxis* x, QValueAxis* y) {
  chart->addAxis(x, Qt::AlignBottom);
  chart->addAxis(y, Qt::AlignLeft);
  for (QAbstractSeries* series : chart->series()) {
    series->attachAxis(x);
    series->attachAxis(y);
  }
  chart->legend()->setAlignment(Qt::AlignBottom);
  chart->setMargins(QMargins(4, 4, 4, 4));
  auto* view = new QChartView(chart);
  view->setObjectName(QString::fromLatin1(name));
  view->setRenderHint(QPainter::Antialiasing);
  view->setMinimumSize(420, 300);
  return view;
}

// One characteristic against frequency: what the taps give, the spline over it (the taps'
// response ripples around it), and the file's points on top.
QChartView* CharacteristicView(const CharacteristicPlot& plot, const char* name,
                               const QString& title, const QString& valueTitle) {
  auto* chart = new QChart;
  chart->setTitle(title);
  if (!plot.synthesised.empty()) {
    auto* synthesised = MakeSeries<QLineSeries>(plot.synthesised, QStringLiteral("По отсчётам"));
    synthesised->setPen(QPen(kSynthesisColour, 1));
    chart->addSeries(synthesised);
  }
  auto* spline = MakeSeries<QLineSeries>(plot.spline, QStringLiteral("Сплайн по точкам"));
  spline->setPen(QPen(kSplineColour, 2));
  chart->addSeries(spline);
  auto* points = MakeSeries<QScatterSeries>(plot.points, QStringLiteral("Точки файла"));
  points->setMarkerSize(7);
  points->setColor(kPointColour);
  points->setBorderColor(kPointColour);
  chart->addSeries(points);
  return MakeChartView(
      chart, name,
      MakeFixedAxis(QStringLiteral("Частота, Гц"), 0.0, kPlotEndFrequency_Hz, kFrequencyTick_Hz),
      MakeValueAxis(valueTitle, plot.range));
}

QChartView* TapView(const ReReceptionPlot& plot) {
  auto* chart = new QChart;
  chart->setTitle(
      QStringLiteral("Импульсная характеристика: %1 отсчётов через 0,1 мс").arg(plot.taps.size()));
  auto* taps = MakeSeries<QLineSeries>(plot.taps, QString());
  taps->setPen(QPen(kSynthesisColour, 1.5));
  chart->addSeries(taps);
  chart->legend()->hide();
  return MakeChartView(chart, "taps",
                       MakeFixedAxis(QStringLiteral("Время, мс"), plot.taps.front().x,
                                     plot.taps.back().x, kTimeTick_ms),
                       MakeValueAxis(QStringLiteral("Отсчёт"), plot.tapRange));
}

QString MessageText(const std::vector<std::string>& messages) {
  QStringList lines;
  for (const std::string& message : messages) lines.append(ToQt(message));
  return lines.join(QLatin1Char('\n'));
}

}  // namespace

ReReceptionPlotWindow::ReReceptionPlotWindow(float FormFiltr_N, std::string_view amplitudeFile,
                                             std::string_view groupDelayFile, QWidget* parent)
    : QDialog(parent),
      plot_(PlotReReception(FormFiltr_N, amplitudeFile, groupDelayFile)),
      messages_(new QLabel) {
  setWindowTitle(QStringLiteral("Характеристики переприёмных участков"));
  auto* column = new QVBoxLayout(this);

  messages_->setText(MessageText(plot_.messages));
  messages_->setWordWrap(true);
  messages_->setMinimumWidth(kMessageWidth);
  messages_->setTextInteractionFlags(Qt::TextSelectableByMouse);
  // Failures read as alarms; the note on the module's sections is plain text.
  if (FormFiltr_N < 0) messages_->setStyleSheet(QStringLiteral("color: rgb(192, 0, 0)"));
  messages_->setVisible(!plot_.messages.empty());
  column->addWidget(messages_);

  auto* charts = new QGridLayout;
  if (plot_.attenuation) {
    charts->addWidget(CharacteristicView(*plot_.attenuation, "attenuation",
                                         QStringLiteral("АЧХ: %1").arg(ToQt(amplitudeFile)),
                                         QStringLiteral("Затухание, дБ")),
                      0, 0);
  }
  if (plot_.groupDelay) {
    charts->addWidget(CharacteristicView(*plot_.groupDelay, "groupDelay",
                                         QStringLiteral("ГВП: %1").arg(ToQt(groupDelayFile)),
                                         QStringLiteral("ГВП, мс")),
                      0, 1);
  }
  if (!plot_.taps.empty()) charts->addWidget(TapView(plot_), 1, 0, 1, 2);
  column->addLayout(charts, 1);

  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close);
  buttons->button(QDialogButtonBox::Close)->setText(QStringLiteral("Закрыть"));
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  column->addWidget(buttons);
  // Room for the frequency labels every 500 Hz; still within a 1024 x 768 screen.
  if (!plot_.taps.empty()) resize(kFullWidth, kFullHeight);
}

}  // namespace mirel
