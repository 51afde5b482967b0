#include "gui/re_reception_plot_window.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QChartView>
#include <QDialogButtonBox>
#include <QLabel>
#include <QPushButton>
#include <QScatterSeries>
#include <QTimer>
#include <QValueAxis>
#include <QXYSeries>
#include <filesystem>

#include "gui/qt_operator_services.h"
#include "gui/qt_ui_dispatcher.h"
#include "gui_test_support.h"
#include "support/temp_dir.h"

namespace mirel {
namespace {

class ReReceptionPlotWindowTest : public testing::Test {
 protected:
  ReReceptionPlotWindowTest() {
    for (const char* name : {"sip4.cma", "sip4.cmd"}) {
      std::filesystem::copy_file(std::filesystem::path(MIREL_DEMO_FILES) / name, name);
    }
  }

  static QChartView* Chart(const QWidget& window, const char* name) {
    return window.findChild<QChartView*>(QString::fromLatin1(name));
  }

  // The points each series of the chart draws, in the order drawn.
  static std::vector<qsizetype> PointCounts(const QChartView& view) {
    std::vector<qsizetype> counts;
    for (QAbstractSeries* series : view.chart()->series()) {
      counts.push_back(static_cast<QXYSeries*>(series)->count());
    }
    return counts;
  }

  test::TempDir folder_;
};

TEST_F(ReReceptionPlotWindowTest, FilesShowBothCharacteristicsAndTheTaps) {
  ReReceptionPlotWindow window(-1, "sip4.cma", "sip4.cmd");
  window.show();
  EXPECT_EQ(window.windowTitle(), QStringLiteral("Характеристики переприёмных участков"));
  EXPECT_FALSE(window.Messages()->isVisible());

  QChartView* attenuation = Chart(window, "attenuation");
  QChartView* groupDelay = Chart(window, "groupDelay");
  QChartView* taps = Chart(window, "taps");
  ASSERT_TRUE(attenuation && groupDelay && taps);
  EXPECT_EQ(attenuation->chart()->title(), QStringLiteral("АЧХ: sip4.cma"));
  EXPECT_EQ(groupDelay->chart()->title(), QStringLiteral("ГВП: sip4.cmd"));
  // The taps' response, the spline over it, and the file's points drawn last, on top.
  EXPECT_EQ(PointCounts(*attenuation), (std::vector<qsizetype>{2001, 401, 8}));
  EXPECT_EQ(PointCounts(*groupDelay), (std::vector<qsizetype>{2001, 401, 9}));
  EXPECT_NE(qobject_cast<QScatterSeries*>(groupDelay->chart()->series().back()), nullptr);
  EXPECT_EQ(PointCounts(*taps), std::vector<qsizetype>{510});
  const QXYSeries& tapSeries = *static_cast<QXYSeries*>(taps->chart()->series().front());
  EXPECT_EQ(tapSeries.at(20), QPointF(window.Plot().taps[20].x, window.Plot().taps[20].y));

  // The frequency axis spans 0 ... 4000 Hz; the value axis holds the core's range.
  const auto* frequency =
      static_cast<QValueAxis*>(attenuation->chart()->axes(Qt::Horizontal).front());
  EXPECT_EQ(frequency->min(), 0);
  EXPECT_EQ(frequency->max(), 4000);
  const auto* value = static_cast<QValueAxis*>(attenuation->chart()->axes(Qt::Vertical).front());
  EXPECT_LE(value->min(), window.Plot().attenuation->range.low);
  EXPECT_GE(value->max(), window.Plot().attenuation->range.high);
}

TEST_F(ReReceptionPlotWindowTest, ModuleSectionsShowOnlyTheNote) {
  ReReceptionPlotWindow window(4, "sip4.cma", "sip4.cmd");
  window.show();
  EXPECT_TRUE(window.Messages()->isVisible());
  EXPECT_EQ(window.Messages()->text().toStdString(), window.Plot().messages.at(0));
  EXPECT_TRUE(window.findChildren<QChartView*>().isEmpty());
}

// The failure text in the window; the readable file is still drawn, the taps are not.
TEST_F(ReReceptionPlotWindowTest, AnUnreadableFileShowsTheFailureAndTheOtherFile) {
  ReReceptionPlotWindow window(-1, "missing.cma", "sip4.cmd");
  window.show();
  EXPECT_TRUE(window.Messages()->isVisible());
  EXPECT_EQ(
      window.Messages()->text(),
      QStringLiteral("АВАРИЯ! Файл характеристики АЧХ переприёмных участков не может быть открыт"));
  EXPECT_EQ(Chart(window, "attenuation"), nullptr);
  EXPECT_EQ(Chart(window, "taps"), nullptr);
  ASSERT_NE(Chart(window, "groupDelay"), nullptr);
  EXPECT_EQ(PointCounts(*Chart(window, "groupDelay")), (std::vector<qsizetype>{401, 9}));
}

// The operator services show the plot as every modal window of the program: over the dialog in
// front, until the operator closes it.
TEST_F(ReReceptionPlotWindowTest, ShownModallyOverTheDialogInFront) {
  UiActivity activity;
  QtUiDispatcher dispatcher(activity);
  QtOperatorServices services(dispatcher, activity);
  QDialog dialog;
  const QWidget* plotParent = nullptr;
  bool modal = false;
  test::OnShow<ReReceptionPlotWindow> closePlot([&](ReReceptionPlotWindow& window) {
    plotParent = window.parentWidget();
    modal = QApplication::activeModalWidget() == &window;
    window.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Close)->click();
  });
  QTimer::singleShot(0, &dialog, [&] {
    services.ShowReReceptionPlot(-1, "sip4.cma", "sip4.cmd");
    dialog.accept();
  });
  EXPECT_EQ(services.RunModal(dialog), QDialog::Accepted);
  EXPECT_EQ(plotParent, &dialog);
  EXPECT_TRUE(modal);
}

}  // namespace
}  // namespace mirel
