// The absolute delay of the path: input and output aligned by cross-correlation, then the delay
// at the band's centre to a fraction of a sample.
//
// - FindChirps finds the generator's sync chirp in the input: where the normalised correlation
//   with it reaches 0.8.
// - ChirpLag and CoarseLag: the lag at which the envelope of the cross-correlation of the input's
//   chirps (or of the whole input) with the output, both limited to 300 ... 3400 Hz, peaks; a
//   parabola through the peak. The chirps' envelopes are added, so that chirps whose phases a
//   frequency offset has turned apart still add up. Within about a millisecond of the delay; a
//   frequency offset moves a chirp's peak by the offset over the chirp's rate (0.08 ms per
//   hertz), so the meters that follow measure the rest.
// - CentreDelay: the group delay at the band's centre (1850 Hz) of two blocks aligned to a
//   sample: the mean slope of the phase of their cross-spectrum over 1350 ... 2350 Hz, weighted
//   by its power.
#pragma once

#include <optional>
#include <span>
#include <vector>

namespace mirel::meters {

inline constexpr double kCentre_Hz = 1850.0;

// The first sample of each chirp.
std::vector<size_t> FindChirps(std::span<const double> input);

// The output lags the input by the result in samples (negative: it leads), looked for within
// -maxLead ... maxLag samples; none when the output holds nothing in the band. ChirpLag takes the
// first samples of the input's chirps.
std::optional<double> ChirpLag(const std::vector<size_t>& chirps, std::span<const double> output,
                               double maxLead, double maxLag);
std::optional<double> CoarseLag(std::span<const double> input, std::span<const double> output,
                                double maxLead, double maxLag);

// How alike the two blocks are in 300 ... 3400 Hz whatever their phase: the magnitude of the
// normalised inner product of their analytic signals, 0 ... 1.
double EnvelopeMatch(std::span<const double> a, std::span<const double> b);

// The delay in seconds of the output block after the input block at the band's centre; none
// when the blocks hold nothing there.
std::optional<double> CentreDelay(std::span<const double> input, std::span<const double> output);

}  // namespace mirel::meters
