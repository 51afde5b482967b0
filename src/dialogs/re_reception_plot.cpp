#include "dialogs/re_reception_plot.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "commands/characteristic_file.h"
#include "commands/spline.h"
#include "commands/synthesis.h"
#include "commands/tap_response.h"
#include "platform/number_text.h"

namespace mirel {
namespace {

constexpr double kRangeMargin = 0.05;  // of the span, above and below
constexpr double kInfinity = std::numeric_limits<double>::infinity();

void Add(PlotSeries& series, double x, double y) {
  if (std::isfinite(x) && std::isfinite(y)) series.push_back({x, y});
}

// Tracks the lowest and highest value seen.
class RangeFinder {
 public:
  void Take(const PlotSeries& series, double from = -kInfinity, double to = kInfinity) {
    for (const PlotPoint& point : series) {
      if (point.x < from || point.x > to) continue;
      low_ = std::min(low_, point.y);
      high_ = std::max(high_, point.y);
    }
  }

  // With a margin; a single value gets one unit either side (the margin of its own size where
  // that is larger, so that a huge value still gets a range), no value at all the range 0 ... 1.
  PlotRange Range() const {
    if (low_ > high_) return {0.0, 1.0};
    if (low_ == high_) {
      const double margin = std::max(1.0, kRangeMargin * std::fabs(low_));
      return {low_ - margin, high_ + margin};
    }
    const double margin = kRangeMargin * (high_ - low_);
    return {low_ - margin, high_ + margin};
  }

 private:
  double low_ = kInfinity;
  double high_ = -kInfinity;
};

CharacteristicPlot PlotCharacteristic(const CharacteristicTable& table) {
  CharacteristicPlot plot;
  for (int i = 0; i < table.count; ++i) Add(plot.points, table.frequency_Hz[i], table.value[i]);
  const CubicSpline spline(table.frequency_Hz.data(), table.value.data(), table.count);
  for (int k = 0; k * kSplineStep_Hz <= kPlotEndFrequency_Hz; ++k) {
    const double frequency = k * kSplineStep_Hz;
    Add(plot.spline, frequency, spline(static_cast<float>(frequency)));
  }
  return plot;
}

void SetRange(CharacteristicPlot& plot, const CharacteristicTable& table) {
  RangeFinder finder;
  finder.Take(plot.points);
  finder.Take(plot.spline);
  finder.Take(plot.synthesised, table.frequency_Hz[0], table.frequency_Hz[table.count - 1]);
  plot.range = finder.Range();
}

void PlotSynthesis(ReReceptionPlot& plot, const CharacteristicTable& attenuation,
                   const CharacteristicTable& groupDelay) {
  const TapTable table = SynthesiseTaps(attenuation, groupDelay);
  for (int n = 0; n < table.count; ++n) {
    Add(plot.taps, 1000.0 * (kFirstTapTime_s + n / static_cast<double>(kTapRate_Hz)),
        table.taps[n]);
  }
  RangeFinder taps;
  taps.Take(plot.taps);
  plot.tapRange = taps.Range();
  for (int k = 0; k * kResponseStep_Hz <= kPlotEndFrequency_Hz; ++k) {
    const double frequency = k * kResponseStep_Hz;
    const ToneResponse response = TapResponse(table, frequency);
    Add(plot.attenuation->synthesised, frequency, response.attenuation_dB);
    Add(plot.groupDelay->synthesised, frequency, response.groupDelay_ms);
  }
}

std::string ModuleSectionsNote(float FormFiltr_N) {
  if (FormFiltr_N == 0) return "Переприёмные участки выключены.";
  return FormatC(
      "Используются собственные переприёмные участки модуля: СИП-60, %.1f участков. Их "
      "характеристики задаёт модуль, программа передаёт ему только число участков.",
      double{FormFiltr_N});
}

}  // namespace

ReReceptionPlot PlotReReception(float FormFiltr_N, std::string_view amplitudeFile,
                                std::string_view groupDelayFile) {
  ReReceptionPlot plot;
  if (!(FormFiltr_N < 0)) {
    plot.messages.push_back(ModuleSectionsNote(FormFiltr_N));
    return plot;
  }
  // Both files are read, also after the first failed, as the apply does.
  CharacteristicTable attenuation;
  CharacteristicTable groupDelay;
  const int16_t attenuationRead = ReadRecordedCharacteristicFile(amplitudeFile, attenuation);
  const int16_t groupDelayRead = ReadRecordedCharacteristicFile(groupDelayFile, groupDelay);
  if (attenuationRead == kReadOk) {
    plot.attenuation = PlotCharacteristic(attenuation);
  } else {
    plot.messages.push_back(CharacteristicFileFailure(Characteristic::Amplitude, attenuationRead));
  }
  if (groupDelayRead == kReadOk) {
    plot.groupDelay = PlotCharacteristic(groupDelay);
  } else {
    plot.messages.push_back(CharacteristicFileFailure(Characteristic::GroupDelay, groupDelayRead));
  }
  if (plot.attenuation && plot.groupDelay) PlotSynthesis(plot, attenuation, groupDelay);
  if (plot.attenuation) SetRange(*plot.attenuation, attenuation);
  if (plot.groupDelay) SetRange(*plot.groupDelay, groupDelay);
  return plot;
}

}  // namespace mirel
