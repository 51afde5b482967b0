// The tone's level over time: its hits (sudden changes of level, in the manner of the gain hits of
// ITU-T O.95) and its drift (a level that rises and falls at a rate), as the output's level less
// the input's.
//
// - Trace: the tone's squared envelope in its band (tone_meter.h) less the noise the band lets
//   in, as a level change in dB every millisecond.
// - Hits: the step detector compares the mean level of the 10 ms after a point (from 3 ms on)
//   with that of the 10 ms before it; a step larger than 1 dB is a step of the level. The steps
//   cut the trace into plateaus; a plateau whose mean lies more than 1 dB from the trace's median
//   (the level the tone keeps most of the time) belongs to a hit, and neighbouring such plateaus
//   are one hit. A hit's size is its mean distance from the median, positive for more loss; its
//   duration runs from the step that began it to the step that ended it (none when it lasts past
//   the block's end). A hit already under way when the block begins is not counted. Hits
//   shorter than about 25 ms read smaller than they are.
// - Drift: the trace without its hits in 20 ms means; it turns where it moves back by 0.5 dB from
//   the extreme it reached. Each run between turns of at least 0.3 s gives a rate (a line fitted
//   to it less 50 ms at each end); the rates of the runs of rising loss and of falling loss are
//   averaged, weighted by the runs' lengths. None where no run changes the level by 0.5 dB.
#pragma once

#include <optional>
#include <span>
#include <vector>

namespace mirel::meters {

// A hit's size counts when its magnitude is larger than the threshold: 2, 3, 4, 6 and 10 dB.
std::vector<double> LevelHitThresholds_dB();

struct LevelHit {
  double size_dB;  // positive: more loss
  std::optional<double> duration_s;
};

struct LevelHitCount {
  double threshold_dB;
  int count;
};

struct LevelOverTime {
  double seconds = 0.0;  // the time watched
  // The extremes of the level change (20 ms means, the hits left out).
  double lowest_dB = 0.0;
  double highest_dB = 0.0;
  std::optional<double> lossRising_dB_s;   // the drift's rate while the loss rises
  std::optional<double> lossFalling_dB_s;  // and while it falls (a positive number)
  std::vector<LevelHit> hits;
  std::vector<LevelHitCount> counts;
};

// envelopeSquared: the tone's squared envelope, one value a sample (twice its mean square);
// bandNoise: the mean square of the noise in the tone's band; inputLevel_dBm0: the tone's level
// at the input.
LevelOverTime MeasureLevelOverTime(std::span<const double> envelopeSquared, double bandNoise,
                                   double inputLevel_dBm0);

}  // namespace mirel::meters
