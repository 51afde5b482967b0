// The meters' test signals, at the channel's sample rate and level reference.
//
// A generated signal is a run of sections, each a sync chirp, a gap, the section's body and a gap,
// and ends in a silent tail that leaves room for the path's delay. The chirps tell the meter where
// each body lies and how long the path takes; a body is one of
// - silence: the idle channel's noise and impulse noise;
// - a tone (1020 Hz, -10 dBm0 unless chosen): level, frequency offset, signal-to-noise ratio,
//   phase jitter, phase hits, harmonic distortion;
// - a multitone: 63 tones 300, 350, ... 3400 Hz of equal level with Newman's phases (crest
//   factor about 1.7), their total at the level: attenuation and group delay across the band;
// - a sweep: a linear sweep from 200 to 3600 Hz at the level of a sine: attenuation and group
//   delay from a signal that is not periodic.
// Tones, multitones and sweeps fade in and out over 10 ms, so that their edges do not splash.
#pragma once

#include <span>
#include <vector>

namespace mirel::meters {

enum class BodyKind { kSilence, kTone, kMultitone, kSweep };

struct SectionSpec {
  BodyKind kind;
  double seconds;
  double level_dBm0 = -10.0;
  double frequency_Hz = 1020.0;  // of a tone
};

// The sync chirp: a linear sweep from 300 to 3400 Hz in 0.25 s at -10 dBm0.
inline constexpr double kChirpSeconds = 0.25;
inline constexpr double kChirpLow_Hz = 300.0;
inline constexpr double kChirpHigh_Hz = 3400.0;
inline constexpr double kChirpLevel_dBm0 = -10.0;
inline constexpr double kGapSeconds = 0.1;
// Room for a path of up to 2.5 s (two modules at their longest delay and more).
inline constexpr double kTailSeconds = 2.5;

inline constexpr double kMultitoneLow_Hz = 300.0;
inline constexpr double kMultitoneSpacing_Hz = 50.0;
inline constexpr int kMultitoneLines = 63;  // up to 3400 Hz
inline constexpr double kSweepLow_Hz = 200.0;
inline constexpr double kSweepHigh_Hz = 3600.0;

std::vector<float> SyncChirp();
std::vector<float> Body(const SectionSpec& section);
std::vector<double> MultitoneFrequencies();

// The sections one after another, each with its chirp and gaps, then the tail.
std::vector<float> TestSignal(std::span<const SectionSpec> sections);

// What `pelta-meter --generate sequence` writes: 3 s of silence, 5 s of the tone, 3 s of the
// multitone; 14.35 s with the tail.
std::vector<SectionSpec> StandardSequence();

}  // namespace mirel::meters
