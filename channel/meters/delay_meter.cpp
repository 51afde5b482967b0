#include "channel/meters/delay_meter.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <numbers>
#include <utility>

#include "channel/level_reference.h"
#include "channel/meters/fft.h"
#include "channel/meters/test_signals.h"

namespace mirel::meters {
namespace {

constexpr double kRate_Hz = channel::kSampleRate_Hz;
constexpr double kChirpMatch = 0.8;
constexpr double kCentreHalfBand_Hz = 500.0;
constexpr Band kVoiceBand{
    .low_Hz = channel::kBandLow_Hz, .high_Hz = channel::kBandHigh_Hz, .skirt_Hz = 50.0};

double Energy(std::span<const double> samples) {
  double sum = 0.0;
  for (const double sample : samples) sum += sample * sample;
  return sum;
}

// The complex cross-correlation of reference and output in the voice band (analytic), lag l of
// the output at index l for l >= 0 and at n + l for l < 0.
std::vector<Complex> BandCrossCorrelation(std::span<const double> reference,
                                          std::span<const double> output, size_t n) {
  const std::vector<Complex> a = RealFft(reference, n);
  const std::vector<Complex> b = RealFft(output, n);
  std::vector<Complex> spectrum(n, 0.0);
  for (size_t k = 1; k < a.size() && 2 * k < n; ++k) {
    spectrum[k] = 2.0 *
                  BandGain(kVoiceBand, static_cast<double>(k) * kRate_Hz / static_cast<double>(n)) *
                  b[k] * std::conj(a[k]);
  }
  return InverseFft(std::move(spectrum));
}

// The lag in [low, high] of the envelope's peak, refined by a parabola through it and its
// neighbours; none when the envelope is nowhere above 0.
std::optional<double> PeakLag(const std::function<double(ptrdiff_t)>& envelope, ptrdiff_t low,
                              ptrdiff_t high) {
  if (high < low) return std::nullopt;
  ptrdiff_t best = low;
  double peak = envelope(low);
  for (ptrdiff_t lag = low + 1; lag <= high; ++lag) {
    const double value = envelope(lag);
    if (value > peak) {
      peak = value;
      best = lag;
    }
  }
  if (!(peak > 0.0)) return std::nullopt;
  double offset = 0.0;
  if (best > low && best < high) {
    const double before = envelope(best - 1);
    const double after = envelope(best + 1);
    const double curvature = before - 2.0 * peak + after;
    if (curvature < 0.0) offset = std::clamp(0.5 * (before - after) / curvature, -0.5, 0.5);
  }
  return static_cast<double>(best) + offset;
}

}  // namespace

std::vector<size_t> FindChirps(std::span<const double> input) {
  const std::vector<float> chirpSamples = SyncChirp();
  const std::vector<double> chirp(chirpSamples.begin(), chirpSamples.end());
  std::vector<size_t> starts;
  if (input.size() < chirp.size()) return starts;
  const size_t n = FastFftSize(input.size() + chirp.size());
  // Correlation by the spectra: conj(C) X.
  const std::vector<Complex> x = RealFft(input, n);
  const std::vector<Complex> c = RealFft(chirp, n);
  std::vector<Complex> product(x.size());
  for (size_t k = 0; k < x.size(); ++k) product[k] = x[k] * std::conj(c[k]);
  const std::vector<double> correlation = InverseRealFft(product, n);
  std::vector<double> energy(input.size() + 1, 0.0);
  for (size_t i = 0; i < input.size(); ++i) energy[i + 1] = energy[i] + input[i] * input[i];
  const double chirpEnergy = Energy(chirp);
  const size_t last = input.size() - chirp.size();
  const auto match = [&](size_t lag) {
    const double blockEnergy = energy[lag + chirp.size()] - energy[lag];
    return blockEnergy > 0.0 ? correlation[lag] / std::sqrt(blockEnergy * chirpEnergy) : 0.0;
  };
  for (size_t lag = 0; lag <= last; ++lag) {
    if (match(lag) < kChirpMatch) continue;
    size_t best = lag;
    for (size_t other = lag; other <= std::min(last, lag + chirp.size()); ++other) {
      if (match(other) > match(best)) best = other;
    }
    starts.push_back(best);
    lag = best + chirp.size();
  }
  return starts;
}

std::optional<double> ChirpLag(const std::vector<size_t>& chirps, std::span<const double> output,
                               double maxLead, double maxLag) {
  const std::vector<float> chirpSamples = SyncChirp();
  const std::vector<double> chirp(chirpSamples.begin(), chirpSamples.end());
  const size_t n = FastFftSize(chirp.size() + output.size());
  const std::vector<Complex> correlation = BandCrossCorrelation(chirp, output, n);
  // The envelope where a whole chirp fits in the output, and the sum over the chirps.
  const auto envelope = [&](ptrdiff_t lag) {
    double sum = 0.0;
    for (const size_t start : chirps) {
      const ptrdiff_t at = lag + static_cast<ptrdiff_t>(start);
      if (at >= 0 && at + chirp.size() <= output.size()) {
        sum += std::abs(correlation[static_cast<size_t>(at)]);
      }
    }
    return sum;
  };
  return PeakLag(envelope, static_cast<ptrdiff_t>(-maxLead), static_cast<ptrdiff_t>(maxLag));
}

std::optional<double> CoarseLag(std::span<const double> input, std::span<const double> output,
                                double maxLead, double maxLag) {
  const size_t n = FastFftSize(input.size() + output.size());
  const std::vector<Complex> correlation = BandCrossCorrelation(input, output, n);
  const auto envelope = [&](ptrdiff_t lag) {
    const ptrdiff_t index = lag >= 0 ? lag : static_cast<ptrdiff_t>(n) + lag;
    return std::abs(correlation[static_cast<size_t>(index)]);
  };
  // Lags at which the two overlap at all.
  const auto low =
      static_cast<ptrdiff_t>(std::max(-maxLead, 1.0 - static_cast<double>(input.size())));
  const auto high =
      static_cast<ptrdiff_t>(std::min(maxLag, static_cast<double>(output.size()) - 1.0));
  return PeakLag(envelope, low, high);
}

double EnvelopeMatch(std::span<const double> a, std::span<const double> b) {
  const size_t length = std::min(a.size(), b.size());
  const std::vector<Complex> x = AnalyticSignal(a.first(length), kVoiceBand);
  const std::vector<Complex> y = AnalyticSignal(b.first(length), kVoiceBand);
  Complex inner = 0.0;
  double energyX = 0.0, energyY = 0.0;
  for (size_t i = 0; i < length; ++i) {
    inner += x[i] * std::conj(y[i]);
    energyX += std::norm(x[i]);
    energyY += std::norm(y[i]);
  }
  return energyX > 0.0 && energyY > 0.0 ? std::abs(inner) / std::sqrt(energyX * energyY) : 0.0;
}

std::optional<double> CentreDelay(std::span<const double> input, std::span<const double> output) {
  const size_t length = std::min(input.size(), output.size());
  // Padded to twice the length, so the residual delay does not wrap around.
  const size_t n = FastFftSize(2 * std::max<size_t>(length, 1));
  const std::vector<Complex> x = RealFft(input.first(length), n);
  const std::vector<Complex> y = RealFft(output.first(length), n);
  const double binWidth_Hz = kRate_Hz / static_cast<double>(n);
  const auto first =
      static_cast<size_t>(std::ceil((kCentre_Hz - kCentreHalfBand_Hz) / binWidth_Hz));
  const auto last = static_cast<size_t>((kCentre_Hz + kCentreHalfBand_Hz) / binWidth_Hz);
  Complex rotation = 0.0;
  for (size_t k = first; k < last && k + 1 < x.size(); ++k) {
    rotation += y[k + 1] * std::conj(x[k + 1]) * std::conj(y[k] * std::conj(x[k]));
  }
  if (!(std::abs(rotation) > 0.0)) return std::nullopt;
  return -std::arg(rotation) / (2.0 * std::numbers::pi * binWidth_Hz);
}

}  // namespace mirel::meters
