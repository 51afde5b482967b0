// The meters of a tone: it is compared with itself at the input, so that it measures what the
// path did to it.
//
// - Frequency: the input's tone from the slope of its phase; the output's tone from the phase of
//   the analytic output, band-limited to +-700 Hz around it, against a tone at the input's
//   frequency. The frequency offset is the slope of that phase (least squares over the block)
//   with the phase hits taken out; its resolution is far below 0.01 Hz on a few seconds of tone.
//   The output's tone is looked for within +-300 Hz of the input's.
// - Level: the mean square of that band (the tone with its jitter sidebands), less the noise the
//   band lets in; level in dBm0.
// - Phase hits (in the manner of ITU-T O.95): a hit is a step of the phase. The step detector
//   compares the mean phase of the 10 ms after a point (from 1.5 ms on) with that of the 10 ms
//   before it, on the phase without its periodic jitter (up to four sinusoids of 4 ... 600 Hz
//   found in its spectrum, each 1 degree or more and 20 dB above the spectrum around it). A step
//   larger than 5 degrees is a hit; its size is fitted by least squares with the others (the
//   phase as a line plus a staircase). Steps less than 23 ms apart count as one; jitter that is
//   not periodic and whose peak-to-peak exceeds about twice a threshold can read as hits.
// - Phase jitter (in the manner of ITU-T O.91): the phase without hits, offset and mean, in a
//   band flat from 4 to 300 Hz (raised-cosine skirts 2 ... 4 Hz and 300 ... 360 Hz): its periodic
//   lines (as above, from 1 Hz up) at the band's gain at their frequency, the rest through the
//   band filter. Its
//   peak-to-peak (largest minus smallest value) and RMS over the block less 0.25 s at each end.
// - Signal-to-noise (in the manner of ITU-T O.132): the tone's level over the noise measured with
//   the tone notched out (noise_meter.h); the noise includes the tone's distortion and its jitter
//   sidebands beyond the notch.
// - Level over time: its hits and drift (level_meter.h).
// - Harmonic distortion: the harmonics of the tone within 300 ... 3400 Hz, each the strongest line
//   near where a frequency offset before or after the distortion puts it, less the noise under
//   it; the distortion in percent is the RMS of the harmonics over the fundamental.
#pragma once

#include <optional>
#include <span>
#include <vector>

#include "channel/meters/level_meter.h"
#include "channel/meters/noise_meter.h"

namespace mirel::meters {

inline constexpr double kJitterBandLow_Hz = 4.0;
inline constexpr double kJitterBandHigh_Hz = 300.0;
inline constexpr double kOffsetSearch_Hz = 300.0;

// Counted when larger than the threshold: 5, 10, ... 45 degrees.
std::vector<double> PhaseHitThresholds_degree();

struct PhaseHitCount {
  double threshold_degree;
  int count;
};

struct PhaseHits {
  double seconds = 0.0;               // the time watched
  std::vector<double> sizes_degree;   // of each hit, in order
  std::vector<PhaseHitCount> counts;  // per threshold
};

struct Harmonic {
  int order;
  double frequency_Hz;
  double level_dB;  // relative to the fundamental
};

struct ToneMeasurement {
  double inputFrequency_Hz;
  double outputFrequency_Hz;
  double frequencyOffset_Hz;
  double inputLevel_dBm0;
  double outputLevel_dBm0;
  std::optional<double> jitterPeakToPeak_degree;  // none on less than 1 s of tone
  std::optional<double> jitterRms_degree;
  PhaseHits hits;
  LevelOverTime level;
  NoiseReading noise;  // with the tone notched out
  double snr_dB;
  std::vector<Harmonic> harmonics;  // level -inf where none stands out of the noise
  std::optional<double> harmonicDistortion_percent;  // none when no harmonic is in the band
};

// The tone's blocks at the input and the output, of any lengths; the path's settling already cut
// off. Each block needs at least 0.1 s.
ToneMeasurement MeasureTone(std::span<const double> input, std::span<const double> output);

}  // namespace mirel::meters
