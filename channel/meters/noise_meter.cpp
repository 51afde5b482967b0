#include "channel/meters/noise_meter.h"

#include <algorithm>
#include <cmath>

#include "channel/level_reference.h"
#include "channel/meters/fft.h"
#include "channel/meters/levels.h"
#include "channel/meters/psophometric.h"

namespace mirel::meters {
namespace {

constexpr Band kImpulseBand{
    .low_Hz = channel::kBandLow_Hz, .high_Hz = channel::kBandHigh_Hz, .skirt_Hz = 50.0};

bool InNotch(std::optional<double> notch_Hz, double frequency_Hz) {
  return notch_Hz && std::abs(frequency_Hz - *notch_Hz) <= kNotchHalfWidth_Hz;
}

}  // namespace

size_t PowerSpectrum::Bin(double frequency_Hz) const {
  if (power.empty() || !(binWidth_Hz > 0.0)) return 0;
  const double bin = std::round(frequency_Hz / binWidth_Hz);
  return static_cast<size_t>(std::clamp(bin, 0.0, static_cast<double>(power.size() - 1)));
}

PowerSpectrum MeasurePowerSpectrum(std::span<const double> samples) {
  PowerSpectrum spectrum;
  if (samples.empty()) return spectrum;
  const size_t n = FastFftSizeBelow(samples.size());
  const std::vector<double> window = BlackmanHarris(n);
  std::vector<double> windowed(n);
  double windowPower = 0.0;
  for (size_t i = 0; i < n; ++i) {
    windowed[i] = window[i] * samples[i];
    windowPower += window[i] * window[i];
  }
  const std::vector<Complex> bins = RealFft(windowed, n);
  spectrum.binWidth_Hz = channel::kSampleRate_Hz / static_cast<double>(n);
  spectrum.power.resize(bins.size());
  for (size_t k = 0; k < bins.size(); ++k) {
    const double folded = k == 0 || 2 * k == n ? 1.0 : 2.0;
    spectrum.power[k] = folded * std::norm(bins[k]) / (static_cast<double>(n) * windowPower);
  }
  return spectrum;
}

NoiseReading MeasureNoise(const PowerSpectrum& spectrum, std::optional<double> notch_Hz) {
  // Band sums outside the notch, then the notch's bins at the band's mean density.
  double bandPower = 0.0;
  double weightedPower = 0.0;
  double notchWeights = 0.0;
  size_t bandBins = 0;
  size_t notchBins = 0;
  for (size_t k = 1; k < spectrum.power.size(); ++k) {
    const double f = spectrum.Frequency(k);
    const double weight = std::pow(10.0, PsophometricWeight_dB(f) / 10.0);
    const bool inBand = f >= channel::kBandLow_Hz && f <= channel::kBandHigh_Hz;
    if (InNotch(notch_Hz, f)) {
      notchWeights += weight;
      notchBins += inBand ? 1 : 0;
      continue;
    }
    weightedPower += weight * spectrum.power[k];
    if (inBand) {
      bandPower += spectrum.power[k];
      ++bandBins;
    }
  }
  const double meanBinPower = bandBins > 0 ? bandPower / static_cast<double>(bandBins) : 0.0;
  bandPower += static_cast<double>(notchBins) * meanBinPower;
  weightedPower += notchWeights * meanBinPower;
  return {.unweighted_dBm0 = Level_dBm0(bandPower),
          .psophometric_dBm0p = Level_dBm0(weightedPower),
          .density_per_Hz = bandPower / (channel::kBandHigh_Hz - channel::kBandLow_Hz)};
}

std::vector<double> ImpulseThresholds_dBm0() {
  std::vector<double> thresholds;
  for (int level = -40; level <= 5; level += 5) thresholds.push_back(level);
  return thresholds;
}

ImpulseNoise NewImpulseTally() {
  ImpulseNoise tally;
  for (const double threshold : ImpulseThresholds_dBm0()) {
    tally.counts.push_back({.threshold_dBm0 = threshold, .count = 0});
  }
  return tally;
}

std::vector<double> ImpulseBand(std::span<const double> samples, std::optional<double> notch_Hz) {
  const Band notch{.low_Hz = notch_Hz.value_or(0.0) - kNotchHalfWidth_Hz,
                   .high_Hz = notch_Hz.value_or(0.0) + kNotchHalfWidth_Hz,
                   .skirt_Hz = kNotchHalfWidth_Hz};
  return Filter(samples, [&](double f) {
    const double notchGain = notch_Hz ? 1.0 - BandGain(notch, f) : 1.0;
    return BandGain(kImpulseBand, f) * notchGain;
  });
}

void CountImpulses(std::span<const double> bandLimited, ImpulseNoise& tally) {
  const auto deadSamples = static_cast<size_t>(kImpulseDeadTime_s * channel::kSampleRate_Hz);
  for (ImpulseCount& counter : tally.counts) {
    const double threshold = SinePeak(counter.threshold_dBm0);
    for (size_t i = 0; i < bandLimited.size(); ++i) {
      if (std::abs(bandLimited[i]) > threshold) {
        ++counter.count;
        i += deadSamples - 1;
      }
    }
  }
  double largest = 0.0;
  for (const double sample : bandLimited) largest = std::max(largest, std::abs(sample));
  if (largest > 0.0) {
    tally.largest_dBm0 =
        std::max(tally.largest_dBm0, 20.0 * std::log10(largest / channel::kZeroDbm0Peak));
  }
  tally.seconds += static_cast<double>(bandLimited.size()) / channel::kSampleRate_Hz;
}

}  // namespace mirel::meters
