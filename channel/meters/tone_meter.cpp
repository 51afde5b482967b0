#include "channel/meters/tone_meter.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

#include "channel/level_reference.h"
#include "channel/meters/fft.h"
#include "channel/meters/levels.h"

namespace mirel::meters {
namespace {

constexpr double kRate_Hz = channel::kSampleRate_Hz;
constexpr double kDegreesPerRadian = 180.0 / std::numbers::pi;

// The band around the tone in which its phase and level are taken: wide enough for the second
// jitter sidebands of 300 Hz jitter, narrow enough to leave the second harmonic out.
constexpr double kToneHalfBand_Hz = 700.0;
constexpr double kToneSkirt_Hz = 200.0;
// The band filter's run-in and run-out at each end of a block.
constexpr auto kEdgeSamples = static_cast<size_t>(0.02 * kRate_Hz);

// The step detector: windows of 10 ms, 1.5 ms apart from the point.
constexpr size_t kDetectorGap = 15;
constexpr size_t kDetectorWindow = 100;
constexpr double kDetectionThreshold_degree = 5.0;
// Around a hit the phase is left out of the offset fit and the jitter (+-6 ms: the band filter
// rings for some milliseconds after a step).
constexpr size_t kHitBlank = 60;

constexpr auto kJitterTrim = static_cast<size_t>(0.25 * kRate_Hz);
// The phase counts where the tone stands 6 dB out of the noise in its band (the squared envelope
// of the analytic signal is twice the mean square).
constexpr double kValidSignalToNoise = 4.0;

// A harmonic's line: the bins within +-4 of its peak (the window's main lobe).
constexpr int kLineHalfWidth = 4;
constexpr double kHarmonicSearch_Hz = 5.0;

// The frequency of the strongest bin in the range, refined by a parabola through the logarithms
// of it and its neighbours.
double SpectralPeak(const PowerSpectrum& spectrum, double low_Hz, double high_Hz) {
  const size_t first = std::max<size_t>(spectrum.Bin(low_Hz), 1);
  const size_t last = std::max(spectrum.Bin(high_Hz), first);
  size_t peak = first;
  for (size_t k = first; k <= last; ++k) {
    if (spectrum.power[k] > spectrum.power[peak]) peak = k;
  }
  double offset = 0.0;
  if (peak > 0 && peak + 1 < spectrum.power.size() && spectrum.power[peak] > 0.0) {
    const double tiny = std::numeric_limits<double>::min();
    const double below = std::log(std::max(spectrum.power[peak - 1], tiny));
    const double centre = std::log(spectrum.power[peak]);
    const double above = std::log(std::max(spectrum.power[peak + 1], tiny));
    const double curvature = below - 2.0 * centre + above;
    if (curvature < 0.0) offset = std::clamp(0.5 * (below - above) / curvature, -0.5, 0.5);
  }
  return (static_cast<double>(peak) + offset) * spectrum.binWidth_Hz;
}

Band ToneBand(double centre_Hz) {
  return {.low_Hz = centre_Hz - kToneHalfBand_Hz,
          .high_Hz = centre_Hz + kToneHalfBand_Hz,
          .skirt_Hz = kToneSkirt_Hz};
}

// The tone as phase (radians, unwrapped) and squared envelope against a tone at centre_Hz, the
// filter's run-in and run-out cut off.
struct Demodulated {
  std::vector<double> phase_rad;
  std::vector<double> envelopeSquared;
};

Demodulated Demodulate(std::span<const double> samples, double centre_Hz) {
  const std::vector<Complex> analytic = AnalyticSignal(samples, ToneBand(centre_Hz));
  const size_t edge = analytic.size() > 4 * kEdgeSamples ? kEdgeSamples : 0;
  Demodulated tone;
  const size_t count = analytic.size() - 2 * edge;
  tone.phase_rad.resize(count);
  tone.envelopeSquared.resize(count);
  const double step = -2.0 * std::numbers::pi * centre_Hz / kRate_Hz;
  double previous = 0.0;
  double unwrapped = 0.0;
  for (size_t i = 0; i < count; ++i) {
    const size_t n = i + edge;
    const Complex value = analytic[n] * std::polar(1.0, step * static_cast<double>(n));
    const double angle = std::arg(value);
    unwrapped =
        i > 0 ? unwrapped + std::remainder(angle - previous, 2.0 * std::numbers::pi) : angle;
    previous = angle;
    tone.phase_rad[i] = unwrapped;
    tone.envelopeSquared[i] = std::norm(value);
  }
  return tone;
}

struct Line {
  double slope;  // per sample
  double intercept;
};

Line FitLine(std::span<const double> values, const std::vector<bool>& valid) {
  double count = 0.0, sumX = 0.0, sumY = 0.0;
  for (size_t i = 0; i < values.size(); ++i) {
    if (!valid[i]) continue;
    count += 1.0;
    sumX += static_cast<double>(i);
    sumY += values[i];
  }
  if (count < 2.0) return {0.0, count > 0.0 ? sumY / count : 0.0};
  const double meanX = sumX / count;
  const double meanY = sumY / count;
  double covariance = 0.0, variance = 0.0;
  for (size_t i = 0; i < values.size(); ++i) {
    if (!valid[i]) continue;
    const double dx = static_cast<double>(i) - meanX;
    covariance += dx * (values[i] - meanY);
    variance += dx * dx;
  }
  const double slope = variance > 0.0 ? covariance / variance : 0.0;
  return {slope, meanY - slope * meanX};
}

// Invalid stretches bridged by straight lines between their valid neighbours.
void Bridge(std::vector<double>& values, const std::vector<bool>& valid) {
  size_t lastValid = values.size();
  for (size_t i = 0; i < values.size(); ++i) {
    if (!valid[i]) continue;
    if (lastValid == values.size()) {
      std::fill(values.begin(), values.begin() + static_cast<ptrdiff_t>(i), values[i]);
    } else if (i > lastValid + 1) {
      const double span = static_cast<double>(i - lastValid);
      for (size_t j = lastValid + 1; j < i; ++j) {
        const double fraction = static_cast<double>(j - lastValid) / span;
        values[j] = values[lastValid] + fraction * (values[i] - values[lastValid]);
      }
    }
    lastValid = i;
  }
  if (lastValid == values.size()) return;
  std::fill(values.begin() + static_cast<ptrdiff_t>(lastValid) + 1, values.end(),
            values[lastValid]);
}

// A sinusoid of the phase, Re(amplitude e^(j 2 pi f n / rate)): the periodic jitter a channel
// makes.
struct JitterLine {
  double frequency_Hz;
  Complex amplitude;
};

constexpr int kMaxJitterLines = 4;
constexpr double kLineSearchHigh_Hz = 600.0;
// The hit detector looks past lines from the jitter band up: below it a staircase of hits has
// most of its own lines, and jitter there is too slow to look like a step. The jitter meter
// takes the slow lines out too, so that none of them leaks into its band.
constexpr double kHitLinesLow_Hz = kJitterBandLow_Hz;
constexpr double kJitterLinesLow_Hz = 1.0;
// A line stands 20 dB above the phase's spectrum around it (+-25 Hz) and is 1 degree or more;
// smaller jitter cannot reach the hit detector's threshold.
constexpr double kLineProminence = 10.0;
constexpr double kLineNeighbourhood_Hz = 25.0;
constexpr double kMinimumLine_rad = 1.0 / kDegreesPerRadian;

double LineValue(const JitterLine& line, size_t n) {
  return std::real(line.amplitude * std::polar(1.0, 2.0 * std::numbers::pi * line.frequency_Hz *
                                                        static_cast<double>(n) / kRate_Hz));
}

void SubtractLines(std::vector<double>& values, const std::vector<JitterLine>& lines) {
  for (const JitterLine& line : lines) {
    for (size_t n = 0; n < values.size(); ++n) values[n] -= LineValue(line, n);
  }
}

// The sum of values[n] e^(-j 2 pi f n / rate) over [from, to) where valid, and the count.
Complex Project(std::span<const double> values, const std::vector<bool>& valid, double frequency_Hz,
                size_t from, size_t to, double& count) {
  const Complex step = std::polar(1.0, -2.0 * std::numbers::pi * frequency_Hz / kRate_Hz);
  Complex rotation = std::polar(
      1.0, -2.0 * std::numbers::pi * frequency_Hz * static_cast<double>(from) / kRate_Hz);
  Complex sum = 0.0;
  count = 0.0;
  for (size_t n = from; n < to; ++n) {
    if (valid[n]) {
      sum += values[n] * rotation;
      count += 1.0;
    }
    rotation *= step;
  }
  return sum;
}

double Median(std::vector<double> values) {
  if (values.empty()) return 0.0;
  const auto middle = values.begin() + static_cast<ptrdiff_t>(values.size() / 2);
  std::nth_element(values.begin(), middle, values.end());
  return *middle;
}

// The strongest lines of a residual phase from low_Hz up, one by one: the peak of its spectrum
// (Hann window), its frequency refined from the rotation between the two halves, its amplitude by
// projection.
std::vector<JitterLine> FindJitterLines(std::vector<double> residual,
                                        const std::vector<bool>& valid, double low_Hz) {
  std::vector<JitterLine> lines;
  const size_t count = residual.size();
  if (count < 4 * kJitterTrim) return lines;
  const size_t n = FastFftSize(2 * count);
  const double binWidth_Hz = kRate_Hz / static_cast<double>(n);
  for (int found = 0; found < kMaxJitterLines; ++found) {
    std::vector<double> windowed(count);
    for (size_t i = 0; i < count; ++i) {
      const double hann = 0.5 - 0.5 * std::cos(2.0 * std::numbers::pi * static_cast<double>(i) /
                                               static_cast<double>(count - 1));
      windowed[i] = valid[i] ? hann * residual[i] : 0.0;
    }
    const std::vector<Complex> bins = RealFft(windowed, n);
    const auto first = static_cast<size_t>(low_Hz / binWidth_Hz);
    const auto last =
        std::min(bins.size() - 2, static_cast<size_t>(kLineSearchHigh_Hz / binWidth_Hz));
    size_t peak = first;
    for (size_t k = first; k <= last; ++k) {
      if (std::abs(bins[k]) > std::abs(bins[peak])) peak = k;
    }
    std::vector<double> around;
    const auto reach = static_cast<size_t>(kLineNeighbourhood_Hz / binWidth_Hz);
    for (size_t k = peak > reach ? peak - reach : 1; k <= std::min(last, peak + reach); ++k) {
      around.push_back(std::abs(bins[k]));
    }
    if (std::abs(bins[peak]) < kLineProminence * Median(around)) break;
    double frequency_Hz = static_cast<double>(peak) * binWidth_Hz;
    const size_t half = count / 2;
    for (int refinement = 0; refinement < 3; ++refinement) {
      double used = 0.0;
      const Complex early = Project(residual, valid, frequency_Hz, 0, half, used);
      const Complex late = Project(residual, valid, frequency_Hz, half, 2 * half, used);
      frequency_Hz += std::arg(late * std::conj(early)) /
                      (2.0 * std::numbers::pi * static_cast<double>(half) / kRate_Hz);
    }
    double used = 0.0;
    const Complex sum = Project(residual, valid, frequency_Hz, 0, count, used);
    const JitterLine line{.frequency_Hz = frequency_Hz,
                          .amplitude = used > 0 ? 2.0 * sum / used : 0.0};
    if (std::abs(line.amplitude) < kMinimumLine_rad) break;
    lines.push_back(line);
    SubtractLines(residual, {line});
  }
  return lines;
}

struct Jitter {
  double peakToPeak_degree;
  double rms_degree;
};

// The jitter in its band: the periodic lines at the band filter's gain at their frequency, the
// rest through the filter.
std::optional<Jitter> MeasureJitter(std::vector<double> residual, const std::vector<bool>& valid) {
  const size_t count = residual.size();
  if (count < 4 * kJitterTrim) return std::nullopt;
  const std::vector<JitterLine> lines = FindJitterLines(residual, valid, kJitterLinesLow_Hz);
  SubtractLines(residual, lines);
  Bridge(residual, valid);
  const Band highPass{.low_Hz = kJitterBandLow_Hz, .high_Hz = 1e9, .skirt_Hz = 2.0};
  const Band lowPass{.low_Hz = -1e9, .high_Hz = kJitterBandHigh_Hz, .skirt_Hz = 60.0};
  const auto gain = [&](double f) { return BandGain(highPass, f) * BandGain(lowPass, f); };
  // Mirrored, so that the filter sees no jump at the ends.
  std::vector<double> mirrored(residual);
  mirrored.insert(mirrored.end(), residual.rbegin(), residual.rend());
  std::vector<double> jitter = Filter(mirrored, gain);
  jitter.resize(count);
  for (const JitterLine& line : lines) {
    const JitterLine passed{.frequency_Hz = line.frequency_Hz,
                            .amplitude = -gain(line.frequency_Hz) * line.amplitude};
    SubtractLines(jitter, {passed});
  }
  double low = std::numeric_limits<double>::infinity();
  double high = -low;
  double sum = 0.0, sumSquares = 0.0, n = 0.0;
  for (size_t i = kJitterTrim; i + kJitterTrim < count; ++i) {
    if (!valid[i]) continue;
    low = std::min(low, jitter[i]);
    high = std::max(high, jitter[i]);
    sum += jitter[i];
    sumSquares += jitter[i] * jitter[i];
    n += 1.0;
  }
  if (n < 2.0) return std::nullopt;
  const double mean = sum / n;
  return Jitter{
      .peakToPeak_degree = (high - low) * kDegreesPerRadian,
      .rms_degree = std::sqrt(std::max(sumSquares / n - mean * mean, 0.0)) * kDegreesPerRadian};
}

// The power of the line nearest the peak of a range, less the noise under it; 0 when the noise
// hides it.
double LinePower(const PowerSpectrum& spectrum, double low_Hz, double high_Hz, double noiseDensity,
                 double* frequency_Hz) {
  const double peak_Hz = SpectralPeak(spectrum, low_Hz, high_Hz);
  if (frequency_Hz != nullptr) *frequency_Hz = peak_Hz;
  const auto centre = static_cast<ptrdiff_t>(spectrum.Bin(peak_Hz));
  double power = 0.0;
  int bins = 0;
  for (ptrdiff_t k = centre - kLineHalfWidth; k <= centre + kLineHalfWidth; ++k) {
    if (k < 0 || k >= static_cast<ptrdiff_t>(spectrum.power.size())) continue;
    power += spectrum.power[static_cast<size_t>(k)];
    ++bins;
  }
  return std::max(power - noiseDensity * bins * spectrum.binWidth_Hz, 0.0);
}

void MeasureHarmonics(const PowerSpectrum& spectrum, double inputFrequency_Hz, double offset_Hz,
                      double noiseDensity, ToneMeasurement& tone) {
  const double fundamental = LinePower(spectrum, tone.outputFrequency_Hz - 1.0,
                                       tone.outputFrequency_Hz + 1.0, noiseDensity, nullptr);
  double harmonicPower = 0.0;
  for (int order = 2; order * inputFrequency_Hz <= channel::kBandHigh_Hz; ++order) {
    // An offset before the distortion multiplies with the order; one after it does not.
    const double nominal = order * inputFrequency_Hz;
    const double low = nominal + std::min(offset_Hz, order * offset_Hz) - kHarmonicSearch_Hz;
    const double high = nominal + std::max(offset_Hz, order * offset_Hz) + kHarmonicSearch_Hz;
    Harmonic harmonic{.order = order, .frequency_Hz = nominal, .level_dB = 0.0};
    const double power = LinePower(spectrum, low, high, noiseDensity, &harmonic.frequency_Hz);
    harmonic.level_dB = fundamental > 0.0 ? 10.0 * std::log10(power / fundamental)
                                          : std::numeric_limits<double>::quiet_NaN();
    harmonicPower += power;
    tone.harmonics.push_back(harmonic);
  }
  if (!tone.harmonics.empty() && fundamental > 0.0) {
    tone.harmonicDistortion_percent = 100.0 * std::sqrt(harmonicPower / fundamental);
  }
}

// The noise power that the tone's band filter lets in, at the voice band's density.
double NoiseInToneBand(double centre_Hz, double density) {
  const Band band = ToneBand(centre_Hz);
  double width = 0.0;
  for (double f = channel::kBandLow_Hz; f < channel::kBandHigh_Hz; f += 1.0) {
    const double gain = BandGain(band, f + 0.5);
    width += gain * gain;
  }
  return density * width;
}

double Mean(std::span<const double> values) {
  double sum = 0.0;
  for (const double value : values) sum += value;
  return values.empty() ? 0.0 : sum / static_cast<double>(values.size());
}

// A step in a phase (radians) at a sample.
struct PhaseStep {
  size_t index;
  double size_rad;
};

// The steps of a phase (radians) larger than the detection threshold, where the phase is valid:
// the detector's peaks, one for each run above the threshold (hysteresis to half of it).
std::vector<PhaseStep> DetectPhaseHits(std::span<const double> phase_rad,
                                       const std::vector<bool>& valid) {
  constexpr size_t kReach = kDetectorGap + kDetectorWindow;
  const size_t count = phase_rad.size();
  std::vector<PhaseStep> steps;
  if (count < 2 * kReach + 1) return steps;
  std::vector<double> sums(count + 1, 0.0);
  std::vector<size_t> invalid(count + 1, 0);
  for (size_t i = 0; i < count; ++i) {
    sums[i + 1] = sums[i] + phase_rad[i];
    invalid[i + 1] = invalid[i] + (valid[i] ? 0 : 1);
  }
  const auto mean = [&](size_t from, size_t to) {
    return (sums[to] - sums[from]) / static_cast<double>(to - from);
  };
  std::vector<double> detector(count, 0.0);
  for (size_t n = kReach; n + kReach <= count; ++n) {
    if (invalid[n + kReach] != invalid[n - kReach]) continue;
    detector[n] = mean(n + kDetectorGap, n + kReach) - mean(n - kReach, n - kDetectorGap);
  }
  const double threshold = kDetectionThreshold_degree / kDegreesPerRadian;
  for (size_t n = 0; n < count; ++n) {
    if (std::abs(detector[n]) <= threshold) continue;
    // The run over half the threshold, and the middle of where it stands at half its peak.
    size_t end = n;
    double peak = 0.0;
    while (end < count && std::abs(detector[end]) > threshold / 2) {
      peak = std::max(peak, std::abs(detector[end]));
      ++end;
    }
    size_t first = n;
    while (std::abs(detector[first]) < peak / 2) ++first;
    size_t last = end - 1;
    while (std::abs(detector[last]) < peak / 2) --last;
    const size_t middle = (first + last) / 2;
    steps.push_back({.index = middle, .size_rad = detector[middle]});
    n = end;
  }
  return steps;
}

// The phase of the steps alone: their sizes summed from each step's sample on.
std::vector<double> Staircase(const std::vector<PhaseStep>& steps, size_t count) {
  std::vector<double> staircase(count, 0.0);
  double level = 0.0;
  size_t next = 0;
  for (size_t n = 0; n < count; ++n) {
    while (next < steps.size() && steps[next].index <= n) level += steps[next++].size_rad;
    staircase[n] = level;
  }
  return staircase;
}

// The phase less its steps and its line.
std::vector<double> Residual(std::span<const double> phase, const std::vector<PhaseStep>& steps,
                             const Line& line) {
  const std::vector<double> staircase = Staircase(steps, phase.size());
  std::vector<double> residual(phase.size());
  for (size_t n = 0; n < phase.size(); ++n) {
    residual[n] = phase[n] - staircase[n] - line.intercept - line.slope * static_cast<double>(n);
  }
  return residual;
}

// The phase as a line plus a staircase with a step at each hit, by least squares: the slope is
// the regression of phase on time pooled within the stretches between hits, each stretch's level
// its mean less the slope's part; a step is the difference of the levels around it.
void FitSteps(std::span<const double> phase, const std::vector<bool>& valid,
              std::vector<PhaseStep>& steps, Line& line) {
  const size_t stretches = steps.size() + 1;
  std::vector<double> counts(stretches, 0.0), meanTime(stretches, 0.0), meanPhase(stretches, 0.0);
  const auto stretchOf = [&](size_t& stretch, size_t n) {
    while (stretch < steps.size() && steps[stretch].index <= n) ++stretch;
    return stretch;
  };
  for (size_t n = 0, stretch = 0; n < phase.size(); ++n) {
    const size_t j = stretchOf(stretch, n);
    if (!valid[n]) continue;
    counts[j] += 1.0;
    meanTime[j] += static_cast<double>(n);
    meanPhase[j] += phase[n];
  }
  for (size_t j = 0; j < stretches; ++j) {
    if (counts[j] > 0.0) meanTime[j] /= counts[j], meanPhase[j] /= counts[j];
  }
  double covariance = 0.0, variance = 0.0;
  for (size_t n = 0, stretch = 0; n < phase.size(); ++n) {
    const size_t j = stretchOf(stretch, n);
    if (!valid[n]) continue;
    const double dt = static_cast<double>(n) - meanTime[j];
    covariance += dt * (phase[n] - meanPhase[j]);
    variance += dt * dt;
  }
  const double slope = variance > 0.0 ? covariance / variance : 0.0;
  // A stretch without valid samples (hits closer than the blanks) takes its neighbour's level.
  std::vector<double> levels(stretches, std::numeric_limits<double>::quiet_NaN());
  for (size_t j = 0; j < stretches; ++j) {
    if (counts[j] > 0.0) levels[j] = meanPhase[j] - slope * meanTime[j];
  }
  for (size_t j = 1; j < stretches; ++j) {
    if (std::isnan(levels[j])) levels[j] = levels[j - 1];
  }
  for (size_t j = stretches - 1; j-- > 0;) {
    if (std::isnan(levels[j])) levels[j] = levels[j + 1];
  }
  if (std::isnan(levels[0])) return;
  for (size_t i = 0; i < steps.size(); ++i) steps[i].size_rad = levels[i + 1] - levels[i];
  line = {.slope = slope, .intercept = levels[0]};
}

struct PhaseAnalysis {
  std::vector<PhaseStep> steps;
  Line line;  // of the phase without the steps
  std::vector<JitterLine> lines;
  std::vector<bool> valid;      // without the blanks around hits
  double residualEnergy = 0.0;  // of what neither explains
};

// The hits of the phase less the jitter lines, their sizes and the line fitted with the lines
// taken out. The detector sees the phase less its line, since a frequency offset is a slope that
// it would take for steps; the line between hits is known only once they are, so twice over.
void FitHits(const std::vector<double>& phase, const std::vector<bool>& valid,
             PhaseAnalysis& analysis) {
  std::vector<double> cleaned(phase);
  SubtractLines(cleaned, analysis.lines);
  for (int pass = 0; pass < 2; ++pass) {
    analysis.steps = DetectPhaseHits(Residual(cleaned, {}, analysis.line), valid);
    analysis.valid = valid;
    for (const PhaseStep& step : analysis.steps) {
      const size_t from = step.index > kHitBlank ? step.index - kHitBlank : 0;
      for (size_t i = from; i < std::min(phase.size(), step.index + kHitBlank); ++i) {
        analysis.valid[i] = false;
      }
    }
    FitSteps(cleaned, analysis.valid, analysis.steps, analysis.line);
  }
  analysis.residualEnergy = 0.0;
  const std::vector<double> residual = Residual(cleaned, analysis.steps, analysis.line);
  for (size_t n = 0; n < residual.size(); ++n) {
    if (analysis.valid[n]) analysis.residualEnergy += residual[n] * residual[n];
  }
}

// Hits, offset and periodic jitter of a phase. Periodic hits look like jitter lines in the
// spectrum, and strong jitter like steps to the detector; so both orders are tried, hits first
// (then the lines of what they leave, then the hits again without those lines) and lines first
// (then the hits of what they leave), and the one that leaves less unexplained is kept.
PhaseAnalysis AnalysePhase(const std::vector<double>& phase, const std::vector<bool>& valid) {
  PhaseAnalysis hitsFirst{.steps = {}, .line = FitLine(phase, valid), .lines = {}, .valid = valid};
  FitHits(phase, valid, hitsFirst);
  hitsFirst.lines = FindJitterLines(Residual(phase, hitsFirst.steps, hitsFirst.line),
                                    hitsFirst.valid, kHitLinesLow_Hz);
  FitHits(phase, valid, hitsFirst);

  PhaseAnalysis linesFirst{.steps = {}, .line = FitLine(phase, valid), .lines = {}, .valid = valid};
  linesFirst.lines = FindJitterLines(Residual(phase, {}, linesFirst.line), valid, kHitLinesLow_Hz);
  FitHits(phase, valid, linesFirst);
  return linesFirst.residualEnergy < hitsFirst.residualEnergy ? linesFirst : hitsFirst;
}

}  // namespace

std::vector<double> PhaseHitThresholds_degree() {
  std::vector<double> thresholds;
  for (int degrees = 5; degrees <= 45; degrees += 5) thresholds.push_back(degrees);
  return thresholds;
}

ToneMeasurement MeasureTone(std::span<const double> input, std::span<const double> output) {
  ToneMeasurement tone{};
  constexpr double kTwoPi = 2.0 * std::numbers::pi;

  const double inputPeak_Hz = SpectralPeak(MeasurePowerSpectrum(input), 20.0, kRate_Hz / 2 - 20.0);
  const Demodulated reference = Demodulate(input, inputPeak_Hz);
  const std::vector<bool> allValid(reference.phase_rad.size(), true);
  tone.inputFrequency_Hz =
      inputPeak_Hz + FitLine(reference.phase_rad, allValid).slope * kRate_Hz / kTwoPi;
  tone.inputLevel_dBm0 = Level_dBm0(Mean(reference.envelopeSquared) / 2.0);

  const PowerSpectrum spectrum = MeasurePowerSpectrum(output);
  const double outputPeak_Hz = SpectralPeak(spectrum, tone.inputFrequency_Hz - kOffsetSearch_Hz,
                                            tone.inputFrequency_Hz + kOffsetSearch_Hz);
  tone.noise = MeasureNoise(spectrum, outputPeak_Hz);
  const double bandNoise = NoiseInToneBand(outputPeak_Hz, tone.noise.density_per_Hz);

  const Demodulated received = Demodulate(output, outputPeak_Hz);
  const size_t count = received.phase_rad.size();
  std::vector<bool> valid(count);
  for (size_t i = 0; i < count; ++i) {
    valid[i] = received.envelopeSquared[i] > 2.0 * kValidSignalToNoise * bandNoise &&
               received.envelopeSquared[i] > 0.0;
  }

  const PhaseAnalysis phase = AnalysePhase(received.phase_rad, valid);
  for (const PhaseStep& step : phase.steps) {
    tone.hits.sizes_degree.push_back(step.size_rad * kDegreesPerRadian);
  }
  tone.hits.seconds = static_cast<double>(count) / kRate_Hz;
  for (const double threshold : PhaseHitThresholds_degree()) {
    const auto above = std::count_if(tone.hits.sizes_degree.begin(), tone.hits.sizes_degree.end(),
                                     [&](double size) { return std::abs(size) > threshold; });
    tone.hits.counts.push_back({.threshold_degree = threshold, .count = static_cast<int>(above)});
  }

  tone.outputFrequency_Hz = outputPeak_Hz + phase.line.slope * kRate_Hz / kTwoPi;
  tone.frequencyOffset_Hz = tone.outputFrequency_Hz - tone.inputFrequency_Hz;
  if (const std::optional<Jitter> jitter =
          MeasureJitter(Residual(received.phase_rad, phase.steps, phase.line), phase.valid)) {
    tone.jitterPeakToPeak_degree = jitter->peakToPeak_degree;
    tone.jitterRms_degree = jitter->rms_degree;
  }

  const double tonePower = Mean(received.envelopeSquared) / 2.0 - bandNoise;
  tone.outputLevel_dBm0 = Level_dBm0(std::max(tonePower, std::numeric_limits<double>::min()));
  tone.snr_dB = tone.outputLevel_dBm0 - tone.noise.unweighted_dBm0;
  tone.level = MeasureLevelOverTime(received.envelopeSquared, bandNoise, tone.inputLevel_dBm0);
  MeasureHarmonics(spectrum, tone.inputFrequency_Hz, tone.frequencyOffset_Hz,
                   tone.noise.density_per_Hz, tone);
  return tone;
}

}  // namespace mirel::meters
