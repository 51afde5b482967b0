#include "channel/meters/level_meter.h"

#include <algorithm>
#include <cmath>

#include "channel/level_reference.h"
#include "channel/meters/levels.h"

namespace mirel::meters {
namespace {

constexpr double kRate_Hz = channel::kSampleRate_Hz;
// One point of the trace per millisecond.
constexpr size_t kSamplesPerPoint = static_cast<size_t>(kRate_Hz / 1000);
constexpr double kPointSeconds = 0.001;
// A tone that vanishes reads as this level, not as minus infinity.
constexpr double kFloor_dBm0 = -120.0;

// The step detector: windows of 10 ms, 3 ms apart from the point (the tone band's filter rings
// for that long after a step).
constexpr size_t kDetectorGap = 3;
constexpr size_t kDetectorWindow = 10;
constexpr double kStepThreshold_dB = 1.0;
constexpr double kHitThreshold_dB = 1.0;

// The drift: 20 ms means, turns of 0.5 dB, runs of at least 0.3 s less 50 ms at each end.
constexpr size_t kDriftBlock = 20;
constexpr double kTurn_dB = 0.5;
constexpr size_t kMinimumRun = 15;
constexpr size_t kRunTrim = 3;

std::vector<double> Trace(std::span<const double> envelopeSquared, double bandNoise,
                          double inputLevel_dBm0) {
  std::vector<double> trace(envelopeSquared.size() / kSamplesPerPoint);
  for (size_t k = 0; k < trace.size(); ++k) {
    double sum = 0.0;
    for (size_t i = 0; i < kSamplesPerPoint; ++i) sum += envelopeSquared[k * kSamplesPerPoint + i];
    const double power = sum / static_cast<double>(kSamplesPerPoint) / 2.0 - bandNoise;
    trace[k] = Level_dBm0(std::max(power, MeanSquare(kFloor_dBm0))) - inputLevel_dBm0;
  }
  return trace;
}

double Mean(std::span<const double> values) {
  double sum = 0.0;
  for (const double value : values) sum += value;
  return values.empty() ? 0.0 : sum / static_cast<double>(values.size());
}

// The points at which the level steps: for each run of the detector above the threshold
// (hysteresis to half of it), the middle of where it stands at half its peak.
std::vector<size_t> DetectSteps(const std::vector<double>& trace) {
  constexpr size_t kReach = kDetectorGap + kDetectorWindow;
  const size_t count = trace.size();
  std::vector<size_t> steps;
  if (count < 2 * kReach + 1) return steps;
  std::vector<double> sums(count + 1, 0.0);
  for (size_t i = 0; i < count; ++i) sums[i + 1] = sums[i] + trace[i];
  const auto mean = [&](size_t from, size_t to) {
    return (sums[to] - sums[from]) / static_cast<double>(to - from);
  };
  std::vector<double> detector(count, 0.0);
  for (size_t n = kReach; n + kReach <= count; ++n) {
    detector[n] = std::abs(mean(n + kDetectorGap, n + kReach) - mean(n - kReach, n - kDetectorGap));
  }
  for (size_t n = 0; n < count; ++n) {
    if (detector[n] <= kStepThreshold_dB) continue;
    size_t end = n;
    double peak = 0.0;
    while (end < count && detector[end] > kStepThreshold_dB / 2) {
      peak = std::max(peak, detector[end]);
      ++end;
    }
    size_t first = n;
    while (detector[first] < peak / 2) ++first;
    size_t last = end - 1;
    while (detector[last] < peak / 2) --last;
    steps.push_back((first + last + 1) / 2);
    n = end;
  }
  return steps;
}

double Median(std::vector<double> values) {
  const auto middle = values.begin() + static_cast<ptrdiff_t>(values.size() / 2);
  std::nth_element(values.begin(), middle, values.end());
  return *middle;
}

struct Plateau {
  size_t start, end;    // points
  double deviation_dB;  // its mean less the median
};

std::vector<Plateau> Plateaus(const std::vector<double>& trace, const std::vector<size_t>& steps,
                              double median) {
  std::vector<size_t> bounds = {0};
  bounds.insert(bounds.end(), steps.begin(), steps.end());
  bounds.push_back(trace.size());
  std::vector<Plateau> plateaus;
  for (size_t i = 0; i + 1 < bounds.size(); ++i) {
    const size_t start = bounds[i], end = bounds[i + 1];
    // Away from the steps, where the band filter rings.
    size_t from = i > 0 ? start + kDetectorGap + 1 : start;
    size_t to = i + 2 < bounds.size() ? end - std::min(end - start, kDetectorGap + 1) : end;
    if (to <= from) from = (start + end) / 2, to = from + 1;
    const std::span<const double> inside(trace.data() + from, to - from);
    plateaus.push_back({start, end, Mean(inside) - median});
  }
  return plateaus;
}

bool IsHit(const Plateau& plateau) { return std::abs(plateau.deviation_dB) > kHitThreshold_dB; }

// The hits, and the trace's points that belong to none of them (nor to a step).
void MeasureHits(const std::vector<Plateau>& plateaus, LevelOverTime& result,
                 std::vector<bool>& valid) {
  for (size_t i = 0; i < plateaus.size();) {
    if (!IsHit(plateaus[i])) {
      ++i;
      continue;
    }
    size_t j = i;
    double weighted = 0.0;
    while (j < plateaus.size() && IsHit(plateaus[j]) &&
           std::signbit(plateaus[j].deviation_dB) == std::signbit(plateaus[i].deviation_dB)) {
      weighted +=
          plateaus[j].deviation_dB * static_cast<double>(plateaus[j].end - plateaus[j].start);
      ++j;
    }
    const size_t start = plateaus[i].start, end = plateaus[j - 1].end;
    std::fill(valid.begin() + static_cast<ptrdiff_t>(start),
              valid.begin() + static_cast<ptrdiff_t>(end), false);
    if (i > 0) {
      LevelHit hit{.size_dB = -weighted / static_cast<double>(end - start), .duration_s = {}};
      if (j < plateaus.size()) hit.duration_s = static_cast<double>(end - start) * kPointSeconds;
      result.hits.push_back(hit);
    }
    i = j;
  }
  for (size_t i = 1; i < plateaus.size(); ++i) {
    const size_t step = plateaus[i].start;
    const size_t from = step > kDetectorGap ? step - kDetectorGap - 1 : 0;
    const size_t to = std::min(valid.size(), step + kDetectorGap + 1);
    std::fill(valid.begin() + static_cast<ptrdiff_t>(from),
              valid.begin() + static_cast<ptrdiff_t>(to), false);
  }
  for (const double threshold : LevelHitThresholds_dB()) {
    const auto above =
        std::count_if(result.hits.begin(), result.hits.end(),
                      [&](const LevelHit& hit) { return std::abs(hit.size_dB) > threshold; });
    result.counts.push_back({.threshold_dB = threshold, .count = static_cast<int>(above)});
  }
}

// The slope in dB per second of the blocks' means over [from, to) where valid; none when fewer
// than two are.
std::optional<double> Slope(const std::vector<double>& means, const std::vector<bool>& valid,
                            size_t from, size_t to) {
  double count = 0.0, sumX = 0.0, sumY = 0.0, sumXX = 0.0, sumXY = 0.0;
  for (size_t j = from; j < to; ++j) {
    if (!valid[j]) continue;
    const double x = static_cast<double>(j);
    count += 1.0;
    sumX += x;
    sumY += means[j];
    sumXX += x * x;
    sumXY += x * means[j];
  }
  const double variance = count * sumXX - sumX * sumX;
  if (count < 2.0 || variance <= 0.0) return std::nullopt;
  return (count * sumXY - sumX * sumY) / variance /
         (static_cast<double>(kDriftBlock) * kPointSeconds);
}

// Where the means turn: each point at which they moved back by kTurn_dB from their extreme.
std::vector<size_t> Turns(const std::vector<double>& means, const std::vector<bool>& valid) {
  std::vector<size_t> turns;
  int direction = 0;  // +1 rising, -1 falling, 0 not yet known
  size_t low = 0, high = 0;
  bool started = false;
  for (size_t j = 0; j < means.size(); ++j) {
    if (!valid[j]) continue;
    if (!started) {
      low = high = j;
      started = true;
      continue;
    }
    if (means[j] < means[low]) low = j;
    if (means[j] > means[high]) high = j;
    if (direction >= 0 && means[high] - means[j] > kTurn_dB) {
      if (direction > 0) turns.push_back(high);
      direction = -1;
      low = j;
    } else if (direction <= 0 && means[j] - means[low] > kTurn_dB) {
      if (direction < 0) turns.push_back(low);
      direction = 1;
      high = j;
    }
  }
  return turns;
}

void MeasureDrift(const std::vector<double>& trace, const std::vector<bool>& valid,
                  LevelOverTime& result) {
  const size_t blocks = trace.size() / kDriftBlock;
  std::vector<double> means(blocks, 0.0);
  std::vector<bool> meanValid(blocks, false);
  for (size_t j = 0; j < blocks; ++j) {
    double sum = 0.0;
    size_t used = 0;
    for (size_t k = j * kDriftBlock; k < (j + 1) * kDriftBlock; ++k) {
      if (!valid[k]) continue;
      sum += trace[k];
      ++used;
    }
    meanValid[j] = used * 2 >= kDriftBlock;
    if (used > 0) means[j] = sum / static_cast<double>(used);
  }
  bool any = false;
  for (size_t j = 0; j < blocks; ++j) {
    if (!meanValid[j]) continue;
    result.lowest_dB = any ? std::min(result.lowest_dB, means[j]) : means[j];
    result.highest_dB = any ? std::max(result.highest_dB, means[j]) : means[j];
    any = true;
  }
  if (!any) return;

  std::vector<size_t> bounds = {0};
  const std::vector<size_t> turns = Turns(means, meanValid);
  bounds.insert(bounds.end(), turns.begin(), turns.end());
  bounds.push_back(blocks);
  double rising = 0.0, risingWeight = 0.0, falling = 0.0, fallingWeight = 0.0;
  for (size_t i = 0; i + 1 < bounds.size(); ++i) {
    const size_t length = bounds[i + 1] - bounds[i];
    if (length < kMinimumRun) continue;
    const std::optional<double> slope =
        Slope(means, meanValid, bounds[i] + kRunTrim, bounds[i + 1] - kRunTrim);
    const double seconds = static_cast<double>(length * kDriftBlock) * kPointSeconds;
    if (!slope || std::abs(*slope) * seconds < kTurn_dB) continue;
    // A falling level is a rising loss.
    if (*slope < 0.0) {
      rising += -*slope * seconds;
      risingWeight += seconds;
    } else {
      falling += *slope * seconds;
      fallingWeight += seconds;
    }
  }
  if (risingWeight > 0.0) result.lossRising_dB_s = rising / risingWeight;
  if (fallingWeight > 0.0) result.lossFalling_dB_s = falling / fallingWeight;
}

}  // namespace

std::vector<double> LevelHitThresholds_dB() { return {2.0, 3.0, 4.0, 6.0, 10.0}; }

LevelOverTime MeasureLevelOverTime(std::span<const double> envelopeSquared, double bandNoise,
                                   double inputLevel_dBm0) {
  LevelOverTime result;
  const std::vector<double> trace = Trace(envelopeSquared, bandNoise, inputLevel_dBm0);
  result.seconds = static_cast<double>(trace.size()) * kPointSeconds;
  if (trace.empty()) return result;
  const std::vector<Plateau> plateaus = Plateaus(trace, DetectSteps(trace), Median(trace));
  std::vector<bool> valid(trace.size(), true);
  MeasureHits(plateaus, result, valid);
  MeasureDrift(trace, valid, result);
  return result;
}

}  // namespace mirel::meters
