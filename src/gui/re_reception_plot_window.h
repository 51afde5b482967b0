// The plot of the re-reception sections, opened from the impairment dialog's "График…" before
// anything is sent (QtOperatorServices::ShowReReceptionPlot shows it modally): for characteristic
// files, their points with the spline through them and the response of the synthesised taps over
// 0 ... 4000 Hz, and the 510 taps themselves; for the module's own sections, a note. A file that
// cannot be used shows the apply's failure text. The numbers come from PlotReReception; this
// window only draws them.
//
// Thread safety: user-interface thread only.
#pragma once

#include <QDialog>
#include <string_view>

#include "dialogs/re_reception_plot.h"

class QLabel;

namespace mirel {

class ReReceptionPlotWindow final : public QDialog {
  Q_OBJECT

 public:
  // The settings as the impairment dialog holds them: FormFiltr_N and the two file names.
  ReReceptionPlotWindow(float FormFiltr_N, std::string_view amplitudeFile,
                        std::string_view groupDelayFile, QWidget* parent = nullptr);

  const ReReceptionPlot& Plot() const { return plot_; }
  // The note of the module's sections or the failure texts; hidden when there is none.
  QLabel* Messages() const { return messages_; }

 private:
  ReReceptionPlot plot_;
  QLabel* messages_;
};

}  // namespace mirel
