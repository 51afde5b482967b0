// The meter of a recorded input/output pair of the channel: it finds the test signal's sections
// in the input, aligns the output with the input, measures the frequency offset, and measures
// the rest with the offset taken into account.
//
// Sections: in a generated signal (test_signals.h) the sync chirps mark them, and the input
// between one chirp and the next is one section's body: silence where no 10 ms block of it
// reaches -60 dBm0, else the run from its first to its last such block, a tone when 90 % of its
// power lies within +-10 Hz of its strongest line, the multitone when 90 % lies within +-3 Hz of
// the multitone's lines, and broadband (the sweep, or any other signal) otherwise. An input
// without chirps is one section; its delay can then be measured only when it is broadband (a
// tone or the multitone repeats itself), and the output is measured over its own active run.
//
// Which section serves which meter:
// - delay: the group delay at 1850 Hz from the multitone (robust to phase jitter and hits), or
//   CentreDelay of the chirps (the median of their delays) or of a broadband section, with the
//   output rid of the frequency offset (once the tone has told the offset, the chirps also align
//   the output without it);
// - frequency offset: the tone, else the multitone (a sweep cannot tell an offset from a delay);
// - level, signal-to-noise, phase jitter and hits, harmonic distortion: the tone (tone_meter.h);
//   without a tone the level is the power (20 ... 4980 Hz) of the first section with signal;
// - noise and impulse noise: the silent sections (idle channel), else the tone with a notch;
// - attenuation and group delay: the multitone, else a broadband section; the group delay is
//   given relative to that at 1850 Hz, the delay itself being the delay at 1850 Hz.
// Each section's blocks leave out 0.1 s after its start (the path's settling) and 0.05 s before
// its end; a broadband section's blocks take 0.05 s of the gaps around it in.
//
// Thread safety: none (fft.h).
#pragma once

#include <optional>
#include <span>
#include <string>
#include <vector>

#include "channel/meters/noise_meter.h"
#include "channel/meters/response_meter.h"
#include "channel/meters/tone_meter.h"

namespace mirel::meters {

enum class SectionKind { kSilence, kTone, kMultitone, kBroadband };

struct Section {
  SectionKind kind;
  size_t start;   // the body's first sample in the input
  size_t length;  // samples
};

struct PairMeasurement {
  std::vector<Section> sections;
  bool synchronised = false;  // the input's sync chirps were found
  std::optional<double> inputLevel_dBm0;
  std::optional<double> outputLevel_dBm0;
  std::optional<double> levelChange_dB;  // output less input
  std::optional<double> delay_ms;
  std::optional<double> frequencyOffset_Hz;
  std::optional<ToneMeasurement> tone;
  std::optional<NoiseReading> noise;
  bool noiseWithTone = false;  // the noise was measured on the tone, notched out
  std::optional<ImpulseNoise> impulses;
  Response response;  // empty when neither multitone nor broadband section was measured
  // What could not be measured, and why.
  std::vector<std::string> notes;
};

struct PairResult {
  std::optional<PairMeasurement> measurement;
  std::string error;  // why the pair cannot be measured, when measurement is empty
};

// At the channel's sample rate, full scale +-1.
PairResult MeasurePair(std::span<const float> input, std::span<const float> output);

const char* SectionKindName(SectionKind kind);

}  // namespace mirel::meters
