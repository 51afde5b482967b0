#include "channel/meters/fft.h"

#include <fftw3.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <utility>

#include "channel/level_reference.h"

namespace mirel::meters {
namespace {

fftw_complex* AsFftw(Complex* values) { return reinterpret_cast<fftw_complex*>(values); }

bool IsFastSize(size_t n) {
  for (const size_t factor : {2, 3, 5, 7}) {
    while (n % factor == 0) n /= factor;
  }
  return n == 1;
}

size_t PaddedSize(size_t n) { return FastFftSize(std::max<size_t>(n, 1)); }

double BinFrequency(size_t bin, size_t n) {
  return static_cast<double>(bin) * channel::kSampleRate_Hz / static_cast<double>(n);
}

}  // namespace

double BandGain(const Band& band, double frequency_Hz) {
  const double f = std::abs(frequency_Hz);
  const double outside = std::max(band.low_Hz - f, f - band.high_Hz);
  if (outside <= 0.0) return 1.0;
  if (outside >= band.skirt_Hz) return 0.0;
  return 0.5 * (1.0 + std::cos(std::numbers::pi * outside / band.skirt_Hz));
}

size_t FastFftSize(size_t n) {
  while (!IsFastSize(n)) ++n;
  return n;
}

size_t FastFftSizeBelow(size_t n) {
  while (n > 1 && !IsFastSize(n)) --n;
  return n;
}

std::vector<Complex> RealFft(std::span<const double> samples, size_t n) {
  std::vector<double> input(n, 0.0);
  std::copy_n(samples.begin(), std::min(samples.size(), n), input.begin());
  std::vector<Complex> bins(n / 2 + 1);
  fftw_plan plan =
      fftw_plan_dft_r2c_1d(static_cast<int>(n), input.data(), AsFftw(bins.data()), FFTW_ESTIMATE);
  fftw_execute(plan);
  fftw_destroy_plan(plan);
  return bins;
}

std::vector<double> InverseRealFft(std::span<const Complex> bins, size_t n) {
  std::vector<Complex> input(bins.begin(), bins.end());
  input.resize(n / 2 + 1);
  std::vector<double> samples(n);
  fftw_plan plan = fftw_plan_dft_c2r_1d(static_cast<int>(n), AsFftw(input.data()), samples.data(),
                                        FFTW_ESTIMATE);
  fftw_execute(plan);
  fftw_destroy_plan(plan);
  for (double& sample : samples) sample /= static_cast<double>(n);
  return samples;
}

std::vector<Complex> InverseFft(std::vector<Complex> spectrum) {
  const size_t n = spectrum.size();
  std::vector<Complex> values(n);
  fftw_plan plan = fftw_plan_dft_1d(static_cast<int>(n), AsFftw(spectrum.data()),
                                    AsFftw(values.data()), FFTW_BACKWARD, FFTW_ESTIMATE);
  fftw_execute(plan);
  fftw_destroy_plan(plan);
  for (Complex& value : values) value /= static_cast<double>(n);
  return values;
}

std::vector<double> Filter(std::span<const double> samples,
                           const std::function<double(double)>& gain) {
  const size_t n = PaddedSize(samples.size());
  std::vector<Complex> bins = RealFft(samples, n);
  for (size_t k = 0; k < bins.size(); ++k) bins[k] *= gain(BinFrequency(k, n));
  std::vector<double> filtered = InverseRealFft(bins, n);
  filtered.resize(samples.size());
  return filtered;
}

std::vector<double> BandLimit(std::span<const double> samples, const Band& band) {
  return Filter(samples, [&band](double f) { return BandGain(band, f); });
}

std::vector<Complex> AnalyticSignal(std::span<const double> samples, const Band& band) {
  const size_t n = PaddedSize(samples.size());
  const std::vector<Complex> bins = RealFft(samples, n);
  // Positive frequencies twice, negative ones not at all; DC and the Nyquist bin once.
  std::vector<Complex> spectrum(n, 0.0);
  for (size_t k = 0; k < bins.size(); ++k) {
    const bool once = k == 0 || 2 * k == n;
    spectrum[k] = (once ? 1.0 : 2.0) * BandGain(band, BinFrequency(k, n)) * bins[k];
  }
  std::vector<Complex> analytic = InverseFft(std::move(spectrum));
  analytic.resize(samples.size());
  return analytic;
}

std::vector<double> ShiftFrequency(std::span<const double> samples, double shift_Hz) {
  const std::vector<Complex> analytic =
      AnalyticSignal(samples, {.low_Hz = 20.0, .high_Hz = 4980.0, .skirt_Hz = 20.0});
  std::vector<double> shifted(samples.size());
  const double step = 2.0 * std::numbers::pi * shift_Hz / channel::kSampleRate_Hz;
  for (size_t i = 0; i < samples.size(); ++i) {
    shifted[i] = std::real(analytic[i] * std::polar(1.0, step * static_cast<double>(i)));
  }
  return shifted;
}

std::vector<double> BlackmanHarris(size_t n) {
  std::vector<double> window(n, 1.0);
  if (n < 2) return window;
  for (size_t i = 0; i < n; ++i) {
    const double x = 2.0 * std::numbers::pi * static_cast<double>(i) / static_cast<double>(n - 1);
    window[i] =
        0.35875 - 0.48829 * std::cos(x) + 0.14128 * std::cos(2 * x) - 0.01168 * std::cos(3 * x);
  }
  return window;
}

}  // namespace mirel::meters
