#include "test_channel.h"

#include <fftw3.h>

#include <cmath>
#include <complex>
#include <functional>
#include <numbers>
#include <random>

#include "channel/level_reference.h"

namespace mirel::meters::test {
namespace {

constexpr double kRate = channel::kSampleRate_Hz;
constexpr double kPi = std::numbers::pi;
constexpr double kFade = 0.01 * kRate;

double Peak(double level_dBm0) {
  return channel::kZeroDbm0Peak * std::pow(10.0, level_dBm0 / 20.0);
}

// One piece of the signal: its phase against the sample index u (from its start) and length.
struct Piece {
  double start_s;
  double samples;
  double amplitude;
  std::function<double(double)> phase;  // of a cosine
  bool faded = true;
};

// The generator's raised-cosine fades, at a fractional sample index.
double Fade(double u, double length) {
  if (u < -0.5 || u > length - 0.5) return 0.0;
  const double fromEnd = std::min(u, length - 1.0 - u);
  if (fromEnd >= kFade) return 1.0;
  return 0.5 * (1.0 - std::cos(kPi * (std::max(fromEnd, -0.5) + 0.5) / kFade));
}

std::vector<Piece> Pieces(const std::vector<SectionSpec>& sections) {
  std::vector<Piece> pieces;
  const std::vector<double> starts = BodyStarts(sections);
  const auto sweep = [](double low, double high, double seconds) {
    const double rate = (high - low) / seconds;
    return [=](double u) {
      const double t = u / kRate;
      return 2 * kPi * (low * t + 0.5 * rate * t * t) - kPi / 2;  // a sine
    };
  };
  for (size_t i = 0; i < sections.size(); ++i) {
    const SectionSpec& s = sections[i];
    pieces.push_back({starts[i] - kGapSeconds - kChirpSeconds, kChirpSeconds * kRate,
                      Peak(kChirpLevel_dBm0), sweep(kChirpLow_Hz, kChirpHigh_Hz, kChirpSeconds)});
    const double length = std::round(s.seconds * kRate);
    switch (s.kind) {
      case BodyKind::kSilence:
        break;
      case BodyKind::kTone:
        pieces.push_back({starts[i], length, Peak(s.level_dBm0), [f = s.frequency_Hz](double u) {
                            return 2 * kPi * f * u / kRate - kPi / 2;
                          }});
        break;
      case BodyKind::kSweep:
        pieces.push_back(
            {starts[i], length, Peak(s.level_dBm0), sweep(kSweepLow_Hz, kSweepHigh_Hz, s.seconds)});
        break;
      case BodyKind::kMultitone: {
        const double lines = kMultitoneLines;
        const double amplitude = std::sqrt(2.0 * channel::kZeroDbm0MeanSquare *
                                           std::pow(10.0, s.level_dBm0 / 10.0) / lines);
        for (int k = 0; k < kMultitoneLines; ++k) {
          const double f = kMultitoneLow_Hz + k * kMultitoneSpacing_Hz;
          const double newman = kPi * k * k / lines;
          pieces.push_back({starts[i], length, amplitude,
                            [=](double u) { return 2 * kPi * f * u / kRate + newman; }});
        }
        break;
      }
    }
  }
  return pieces;
}

double Phase(double t, const TestChannel& c) {
  double phase = 2 * kPi * c.offset_Hz * t;
  phase += c.jitter_degree / 2 * kPi / 180 * std::sin(2 * kPi * c.jitter_Hz * t);
  for (const PhaseHitAt& hit : c.hits) {
    if (t >= hit.time_s) phase += hit.size_degree * kPi / 180;
  }
  return phase;
}

// Gaussian noise limited to 300 ... 3400 Hz by its spectrum, scaled to the exact mean square.
std::vector<double> BandNoise(size_t count, double meanSquare) {
  std::mt19937 random(4711);
  std::normal_distribution<double> normal;
  std::vector<double> noise(count);
  for (double& sample : noise) sample = normal(random);
  std::vector<std::complex<double>> bins(count / 2 + 1);
  auto* spectrum = reinterpret_cast<fftw_complex*>(bins.data());
  fftw_plan forward =
      fftw_plan_dft_r2c_1d(static_cast<int>(count), noise.data(), spectrum, FFTW_ESTIMATE);
  fftw_execute(forward);
  fftw_destroy_plan(forward);
  for (size_t k = 0; k < bins.size(); ++k) {
    const double f = k * kRate / static_cast<double>(count);
    if (f < channel::kBandLow_Hz || f > channel::kBandHigh_Hz) bins[k] = 0.0;
  }
  fftw_plan inverse =
      fftw_plan_dft_c2r_1d(static_cast<int>(count), spectrum, noise.data(), FFTW_ESTIMATE);
  fftw_execute(inverse);
  fftw_destroy_plan(inverse);
  double sum = 0.0;
  for (const double sample : noise) sum += sample * sample;
  const double scale = std::sqrt(meanSquare / (sum / static_cast<double>(count)));
  for (double& sample : noise) sample *= scale;
  return noise;
}

}  // namespace

std::vector<double> BodyStarts(const std::vector<SectionSpec>& sections) {
  std::vector<double> starts;
  double t = 0.0;
  for (const SectionSpec& section : sections) {
    starts.push_back(t + kChirpSeconds + kGapSeconds);
    t += kChirpSeconds + 2 * kGapSeconds + std::round(section.seconds * kRate) / kRate;
  }
  return starts;
}

double ImpulseSample(double t_s, const ImpulseAt& impulse) {
  constexpr double kWidth_s = 0.0015;
  const double x = t_s - impulse.time_s;
  if (std::abs(x) > 8 * kWidth_s) return 0.0;
  return Peak(impulse.peak_dBm0) * std::exp(-0.5 * x * x / (kWidth_s * kWidth_s)) *
         std::cos(2 * kPi * 1850.0 * x);
}

std::vector<float> ThroughChannel(const std::vector<SectionSpec>& sections,
                                  const TestChannel& channel) {
  double seconds = kTailSeconds + channel.extraSeconds;
  for (const SectionSpec& s : sections) {
    seconds += kChirpSeconds + 2 * kGapSeconds + std::round(s.seconds * kRate) / kRate;
  }
  const auto count = static_cast<size_t>(std::max(0.0, std::round(seconds * kRate)));
  std::vector<double> out(count, 0.0);
  const double gain = std::pow(10.0, channel.gain_dB / 20.0);
  for (const Piece& piece : Pieces(sections)) {
    const double first = std::round(piece.start_s * kRate) + channel.delay_samples;
    const auto from = static_cast<size_t>(std::max(0.0, std::floor(first - 1)));
    const auto to =
        static_cast<size_t>(std::max(0.0, std::min<double>(count, first + piece.samples + 1)));
    for (size_t n = from; n < to; ++n) {
      const double u = static_cast<double>(n) - first;
      const double envelope = Fade(u, piece.samples);
      if (envelope == 0.0) continue;
      out[n] += gain * piece.amplitude * envelope *
                std::cos(piece.phase(u) + Phase(static_cast<double>(n) / kRate, channel));
    }
  }
  if (channel.loss_dB) {
    for (size_t n = 0; n < count; ++n) {
      out[n] *= std::pow(10.0, -channel.loss_dB(static_cast<double>(n) / kRate) / 20.0);
    }
  }
  if (!channel.filter.empty()) {
    std::vector<double> filtered(count, 0.0);
    for (size_t n = 0; n < count; ++n) {
      for (size_t k = 0; k < channel.filter.size() && k <= n; ++k)
        filtered[n] += channel.filter[k] * out[n - k];
    }
    out = std::move(filtered);
  }
  for (double& sample : out)
    sample += channel.squared * sample * sample + channel.cubed * sample * sample * sample;
  if (channel.noise_dBm0 > -200.0) {
    const std::vector<double> noise =
        BandNoise(count, channel::kZeroDbm0MeanSquare * std::pow(10.0, channel.noise_dBm0 / 10.0));
    for (size_t n = 0; n < count; ++n) out[n] += noise[n];
  }
  for (const ImpulseAt& impulse : channel.impulses) {
    for (size_t n = 0; n < count; ++n)
      out[n] += ImpulseSample(static_cast<double>(n) / kRate, impulse);
  }
  return {out.begin(), out.end()};
}

std::complex<double> FilterResponse(const std::vector<double>& taps, double frequency_Hz) {
  const double omega = 2 * std::numbers::pi * frequency_Hz / kRate;
  std::complex<double> h = 0.0;
  for (size_t n = 0; n < taps.size(); ++n) h += taps[n] * std::polar(1.0, -omega * n);
  return h;
}

double FilterGroupDelay(const std::vector<double>& taps, double frequency_Hz) {
  const auto phase = [&](double f) { return std::arg(FilterResponse(taps, f)); };
  const auto turn = [](double difference) {
    return std::remainder(difference, 2 * std::numbers::pi);
  };
  constexpr double kStep = 50.0;
  double slope = 0.0;  // of the phase per step
  if (frequency_Hz - kStep < channel::kBandLow_Hz) {
    const double a = phase(frequency_Hz), b = a + turn(phase(frequency_Hz + kStep) - a);
    const double c = b + turn(phase(frequency_Hz + 2 * kStep) - b);
    slope = (-3 * a + 4 * b - c) / 2;
  } else if (frequency_Hz + kStep > channel::kBandHigh_Hz) {
    const double a = phase(frequency_Hz), b = a + turn(phase(frequency_Hz - kStep) - a);
    const double c = b + turn(phase(frequency_Hz - 2 * kStep) - b);
    slope = (3 * a - 4 * b + c) / 2;
  } else {
    slope = turn(phase(frequency_Hz + kStep) - phase(frequency_Hz - kStep)) / 2;
  }
  return -slope / (2 * std::numbers::pi * kStep / kRate);
}

}  // namespace mirel::meters::test
