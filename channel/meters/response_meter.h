// Attenuation and group delay across the band, in the manner of ITU-T O.81 and O.82, from the
// multitone or from a sweep (test_signals.h).
//
// - Multitone: each line's complex amplitude at the output (at its frequency plus the frequency
//   offset) over that at the input, both through a Blackman-Harris window over the block.
// - Sweep, or any signal that covers the band: the output's spectrum over the input's, averaged
//   over +-5 Hz around each frequency of the multitone's grid, weighted by the input's power.
// The attenuation is -20 lg |H|, positive for a loss. The group delay is -dphase/domega from the
// phases of neighbouring frequencies of the 50 Hz grid (central differences, an aperture of
// 100 Hz; second-order one-sided differences at 300 and 3400 Hz), relative to the alignment of
// the two blocks and unambiguous within +-10 ms of it.
#pragma once

#include <span>
#include <vector>

namespace mirel::meters {

struct ResponsePoint {
  double frequency_Hz;
  double attenuation_dB;
  double groupDelay_ms;
};
using Response = std::vector<ResponsePoint>;

// The output's lines are taken at their frequencies plus offset_Hz. The blocks are cut to the
// shorter one's length.
Response MeasureMultitoneResponse(std::span<const double> input, std::span<const double> output,
                                  double offset_Hz);
// The output already rid of any frequency offset (ShiftFrequency).
Response MeasureSweepResponse(std::span<const double> input, std::span<const double> output);

// The multitone's frequency offset at the output: the shift of its lines (looked for within
// +-24 Hz, half their spacing), refined by the rotation of their phases from the first half of
// the block to the second.
double MultitoneOffset(std::span<const double> output);

// The group delay at a frequency of the grid's range, interpolated linearly.
double GroupDelayAt(const Response& response, double frequency_Hz);

}  // namespace mirel::meters
