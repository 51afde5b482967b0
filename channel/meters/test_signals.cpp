#include "channel/meters/test_signals.h"

#include <cmath>
#include <numbers>

#include "channel/level_reference.h"
#include "channel/meters/levels.h"

namespace mirel::meters {
namespace {

constexpr double kFadeSeconds = 0.01;

size_t SampleCount(double seconds) {
  return static_cast<size_t>(std::lround(std::max(seconds, 0.0) * channel::kSampleRate_Hz));
}

// Raised-cosine fades at both ends.
void Fade(std::vector<double>& samples) {
  const size_t fade = std::min(SampleCount(kFadeSeconds), samples.size() / 2);
  for (size_t i = 0; i < fade; ++i) {
    const double gain = 0.5 * (1.0 - std::cos(std::numbers::pi * (static_cast<double>(i) + 0.5) /
                                              static_cast<double>(fade)));
    samples[i] *= gain;
    samples[samples.size() - 1 - i] *= gain;
  }
}

// A linear sweep whose phase starts at 0.
std::vector<double> LinearSweep(double low_Hz, double high_Hz, double seconds, double peak) {
  const size_t count = SampleCount(seconds);
  const double rate_Hz_s = (high_Hz - low_Hz) / seconds;
  std::vector<double> samples(count);
  for (size_t i = 0; i < count; ++i) {
    const double t = static_cast<double>(i) / channel::kSampleRate_Hz;
    samples[i] = peak * std::sin(2.0 * std::numbers::pi * (low_Hz * t + 0.5 * rate_Hz_s * t * t));
  }
  return samples;
}

std::vector<double> ToneSamples(double frequency_Hz, double seconds, double peak) {
  std::vector<double> samples(SampleCount(seconds));
  for (size_t i = 0; i < samples.size(); ++i) {
    samples[i] = peak * std::sin(2.0 * std::numbers::pi * frequency_Hz * static_cast<double>(i) /
                                 channel::kSampleRate_Hz);
  }
  return samples;
}

std::vector<double> MultitoneSamples(double seconds, double level_dBm0) {
  const std::vector<double> frequencies = MultitoneFrequencies();
  const double lines = static_cast<double>(frequencies.size());
  const double amplitude = std::sqrt(2.0 * MeanSquare(level_dBm0) / lines);
  std::vector<double> samples(SampleCount(seconds), 0.0);
  for (size_t k = 0; k < frequencies.size(); ++k) {
    const double phase = std::numbers::pi * static_cast<double>(k * k) / lines;  // Newman
    for (size_t i = 0; i < samples.size(); ++i) {
      samples[i] += amplitude * std::cos(2.0 * std::numbers::pi * frequencies[k] *
                                             static_cast<double>(i) / channel::kSampleRate_Hz +
                                         phase);
    }
  }
  return samples;
}

std::vector<float> ToFloat(const std::vector<double>& samples) {
  return {samples.begin(), samples.end()};
}

void Append(std::vector<float>& signal, size_t silence) {
  signal.insert(signal.end(), silence, 0.0f);
}

}  // namespace

std::vector<double> MultitoneFrequencies() {
  std::vector<double> frequencies(kMultitoneLines);
  for (int k = 0; k < kMultitoneLines; ++k) {
    frequencies[k] = kMultitoneLow_Hz + k * kMultitoneSpacing_Hz;
  }
  return frequencies;
}

std::vector<float> SyncChirp() {
  std::vector<double> chirp =
      LinearSweep(kChirpLow_Hz, kChirpHigh_Hz, kChirpSeconds, SinePeak(kChirpLevel_dBm0));
  Fade(chirp);
  return ToFloat(chirp);
}

std::vector<float> Body(const SectionSpec& section) {
  std::vector<double> samples;
  switch (section.kind) {
    case BodyKind::kSilence:
      return std::vector<float>(SampleCount(section.seconds), 0.0f);
    case BodyKind::kTone:
      samples = ToneSamples(section.frequency_Hz, section.seconds, SinePeak(section.level_dBm0));
      break;
    case BodyKind::kMultitone:
      samples = MultitoneSamples(section.seconds, section.level_dBm0);
      break;
    case BodyKind::kSweep:
      samples =
          LinearSweep(kSweepLow_Hz, kSweepHigh_Hz, section.seconds, SinePeak(section.level_dBm0));
      break;
  }
  Fade(samples);
  return ToFloat(samples);
}

std::vector<float> TestSignal(std::span<const SectionSpec> sections) {
  const std::vector<float> chirp = SyncChirp();
  const size_t gap = SampleCount(kGapSeconds);
  std::vector<float> signal;
  for (const SectionSpec& section : sections) {
    signal.insert(signal.end(), chirp.begin(), chirp.end());
    Append(signal, gap);
    const std::vector<float> body = Body(section);
    signal.insert(signal.end(), body.begin(), body.end());
    Append(signal, gap);
  }
  Append(signal, SampleCount(kTailSeconds));
  return signal;
}

std::vector<SectionSpec> StandardSequence() {
  return {{.kind = BodyKind::kSilence, .seconds = 3.0},
          {.kind = BodyKind::kTone, .seconds = 5.0},
          {.kind = BodyKind::kMultitone, .seconds = 3.0}};
}

}  // namespace mirel::meters
