#include "channel/meters/response_meter.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <numbers>

#include "channel/level_reference.h"
#include "channel/meters/fft.h"
#include "channel/meters/noise_meter.h"
#include "channel/meters/test_signals.h"

namespace mirel::meters {
namespace {

constexpr double kRate_Hz = channel::kSampleRate_Hz;
constexpr double kTwoPi = 2.0 * std::numbers::pi;
constexpr double kSweepAverage_Hz = 5.0;
// The multitone repeats every 20 ms.
constexpr auto kMultitonePeriod = static_cast<size_t>(kRate_Hz / kMultitoneSpacing_Hz);

// The windowed DFT of a block at one frequency.
Complex LineAmplitude(std::span<const double> samples, std::span<const double> window,
                      double frequency_Hz) {
  const Complex step = std::polar(1.0, -kTwoPi * frequency_Hz / kRate_Hz);
  Complex rotation = 1.0;
  Complex sum = 0.0;
  for (size_t i = 0; i < samples.size(); ++i) {
    sum += window[i] * samples[i] * rotation;
    rotation *= step;
    if (i % 1024 == 1023) rotation /= std::abs(rotation);  // keeps the rotation on the circle
  }
  return sum;
}

// Attenuation and group delay from the transfer function on the grid.
Response FromTransfer(const std::vector<double>& frequencies,
                      const std::vector<Complex>& transfer) {
  const size_t count = frequencies.size();
  std::vector<double> phase(count);
  for (size_t k = 0; k < count; ++k) {
    phase[k] = std::arg(transfer[k]);
    if (k > 0) phase[k] = phase[k - 1] + std::remainder(phase[k] - phase[k - 1], kTwoPi);
  }
  const double radiansPerMs = kTwoPi * kMultitoneSpacing_Hz / 1000.0;
  Response response(count);
  for (size_t k = 0; k < count; ++k) {
    double slope = 0.0;  // d phase per grid step
    if (count < 3) {
      slope = count == 2 ? phase[1] - phase[0] : 0.0;
    } else if (k == 0) {
      slope = (-3.0 * phase[0] + 4.0 * phase[1] - phase[2]) / 2.0;
    } else if (k == count - 1) {
      slope = (3.0 * phase[k] - 4.0 * phase[k - 1] + phase[k - 2]) / 2.0;
    } else {
      slope = (phase[k + 1] - phase[k - 1]) / 2.0;
    }
    response[k] = {.frequency_Hz = frequencies[k],
                   .attenuation_dB = -20.0 * std::log10(std::abs(transfer[k])),
                   .groupDelay_ms = -slope / radiansPerMs};
  }
  return response;
}

}  // namespace

Response MeasureMultitoneResponse(std::span<const double> input, std::span<const double> output,
                                  double offset_Hz) {
  const size_t length = std::min(input.size(), output.size());
  const std::vector<double> window = BlackmanHarris(length);
  const std::vector<double> frequencies = MultitoneFrequencies();
  std::vector<Complex> transfer(frequencies.size());
  for (size_t k = 0; k < frequencies.size(); ++k) {
    const Complex sent = LineAmplitude(input.first(length), window, frequencies[k]);
    const Complex received =
        LineAmplitude(output.first(length), window, frequencies[k] + offset_Hz);
    transfer[k] = received / sent;
  }
  return FromTransfer(frequencies, transfer);
}

Response MeasureSweepResponse(std::span<const double> input, std::span<const double> output) {
  const size_t length = std::min(input.size(), output.size());
  const size_t n = FastFftSize(std::max<size_t>(length, 1));
  const std::vector<Complex> sent = RealFft(input.first(length), n);
  const std::vector<Complex> received = RealFft(output.first(length), n);
  const double binWidth_Hz = kRate_Hz / static_cast<double>(n);
  const std::vector<double> frequencies = MultitoneFrequencies();
  std::vector<Complex> transfer(frequencies.size());
  for (size_t k = 0; k < frequencies.size(); ++k) {
    const auto first =
        static_cast<size_t>(std::ceil((frequencies[k] - kSweepAverage_Hz) / binWidth_Hz));
    const auto last = static_cast<size_t>((frequencies[k] + kSweepAverage_Hz) / binWidth_Hz);
    Complex cross = 0.0;
    double power = 0.0;
    for (size_t bin = first; bin <= std::min(last, sent.size() - 1); ++bin) {
      cross += received[bin] * std::conj(sent[bin]);
      power += std::norm(sent[bin]);
    }
    transfer[k] = power > 0.0 ? cross / power : Complex(0.0);
  }
  return FromTransfer(frequencies, transfer);
}

double MultitoneOffset(std::span<const double> output) {
  const std::vector<double> frequencies = MultitoneFrequencies();
  // The shift at which the lines' bins hold the most power.
  const PowerSpectrum spectrum = MeasurePowerSpectrum(output);
  const double searchLimit_Hz = kMultitoneSpacing_Hz / 2 - 1.0;
  double bestShift = 0.0;
  double bestPower = -1.0;
  for (double shift = -searchLimit_Hz; shift <= searchLimit_Hz; shift += 0.05) {
    double power = 0.0;
    for (const double f : frequencies) power += spectrum.power[spectrum.Bin(f + shift)];
    if (power > bestPower) {
      bestPower = power;
      bestShift = shift;
    }
  }
  // Halves of whole periods: the input's lines start each half in the same phase.
  const size_t half = output.size() / 2 / kMultitonePeriod * kMultitonePeriod;
  if (half == 0) return bestShift;
  const std::vector<double> window = BlackmanHarris(half);
  Complex rotation = 0.0;
  for (const double f : frequencies) {
    const Complex first = LineAmplitude(output.first(half), window, f + bestShift);
    const Complex second = LineAmplitude(output.subspan(half, half), window, f + bestShift);
    rotation += second * std::conj(first);
  }
  // The lines turn by the whole offset from one half to the next; the shift tells which turn.
  const double halfSeconds = static_cast<double>(half) / kRate_Hz;
  const double residual =
      std::remainder(std::arg(rotation) - kTwoPi * bestShift * halfSeconds, kTwoPi);
  return bestShift + residual / (kTwoPi * halfSeconds);
}

double GroupDelayAt(const Response& response, double frequency_Hz) {
  if (response.empty()) return 0.0;
  if (frequency_Hz <= response.front().frequency_Hz) return response.front().groupDelay_ms;
  for (size_t k = 1; k < response.size(); ++k) {
    if (frequency_Hz <= response[k].frequency_Hz) {
      const ResponsePoint& below = response[k - 1];
      const ResponsePoint& above = response[k];
      const double fraction =
          (frequency_Hz - below.frequency_Hz) / (above.frequency_Hz - below.frequency_Hz);
      return below.groupDelay_ms + fraction * (above.groupDelay_ms - below.groupDelay_ms);
    }
  }
  return response.back().groupDelay_ms;
}

}  // namespace mirel::meters
