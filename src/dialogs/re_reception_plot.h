// What the plot of the re-reception sections shows for the settings of the impairment dialog,
// before anything is sent to a module: for characteristic files, their points, the spline through
// them, the 510 synthesised taps and the response those taps give; for the module's own sections,
// a note that the module's model is used. Files are read as the apply reads them, into tables of
// the plot's own (the program's tables and the settings records stay untouched), and a file the
// apply would refuse shows the apply's failure text.
//
// Thread safety: none needed; it reads files and computes, with no shared state.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace mirel {

struct PlotPoint {
  double x;
  double y;
};
using PlotSeries = std::vector<PlotPoint>;

struct PlotRange {
  double low;
  double high;
};

// One characteristic against frequency in Hz: attenuation in dB or group delay in ms.
struct CharacteristicPlot {
  PlotSeries points;       // the file's points
  PlotSeries spline;       // the spline the synthesis interpolates with, 0 ... 4000 Hz
  PlotSeries synthesised;  // what the taps give, 0 ... 4000 Hz; empty unless both files read
  // The values to show: the points, the spline and what the taps give between the file's first
  // and last frequency. Outside the band the taps stray (no response at 0 Hz, none above
  // 3990 Hz); those values do not stretch the axis.
  PlotRange range;
};

struct ReReceptionPlot {
  // The module's own sections, or one failure text per file that cannot be used.
  std::vector<std::string> messages;
  std::optional<CharacteristicPlot> attenuation;  // from the amplitude file, when it was read
  std::optional<CharacteristicPlot> groupDelay;   // from the group-delay file, when it was read
  PlotSeries taps;  // (time in ms, tap), t = 0 at the 21st tap; empty unless both files read
  PlotRange tapRange;
};

inline constexpr double kPlotEndFrequency_Hz = 4000.0;
inline constexpr double kSplineStep_Hz = 10.0;  // the grid of the synthesis
// The taps' response ripples about every 20 Hz (their 51 ms window); this step shows it.
inline constexpr double kResponseStep_Hz = 2.0;

// FormFiltr_N >= 0 selects the module's sections (0 switches them off); a negative value the two
// characteristic files, named as the settings record holds them (UTF-8, relative names from the
// working folder). Points that are not finite numbers are left out of every series.
ReReceptionPlot PlotReReception(float FormFiltr_N, std::string_view amplitudeFile,
                                std::string_view groupDelayFile);

}  // namespace mirel
