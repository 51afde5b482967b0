// The absolute delay of the path: input and output aligned by cross-correlation, then the delay
// at the band's centre to a fraction of a sample.
//
// - FindChirps finds the generator's sync chirp in the input: where the normalised correlation
//   with it reaches 0.8.
// - CoarseLag: the lag at which the envelope of the cross-correlation of a reference (the input,
//   or only its chirps) and the output, both limited to 300 ... 3400 Hz, peaks; a parabola
//   through the peak. Within about a millisecond of the delay; a frequency offset moves a chirp's
//   peak by the offset over the chirp's rate (0.08 ms per hertz), so the meters that follow
//   measure the rest.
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

// The output lags the reference by the result in samples (negative: it leads), looked for
// within -maxLead ... maxLag samples; none when the output holds nothing in the band.
std::optional<double> CoarseLag(std::span<const double> reference, std::span<const double> output,
                                double maxLead, double maxLag);

// How alike the two blocks are in 300 ... 3400 Hz whatever their phase: the magnitude of the
// normalised inner product of their analytic signals, 0 ... 1.
double EnvelopeMatch(std::span<const double> a, std::span<const double> b);

// The delay in seconds of the output block after the input block at the band's centre; none
// when the blocks hold nothing there.
std::optional<double> CentreDelay(std::span<const double> input, std::span<const double> output);

}  // namespace mirel::meters
