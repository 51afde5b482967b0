// Noise meters: the noise level in the voice band, unweighted and psophometrically weighted, with
// an optional notch that takes a test tone out (signal-to-noise with a tone, in the manner of
// ITU-T O.132), and the impulse-noise counter (ITU-T O.71).
#pragma once

#include <optional>
#include <span>
#include <vector>

namespace mirel::meters {

// Each bin's share of a block's mean square, through a Blackman-Harris window; the negative
// frequencies are folded onto the positive ones, so the bins add up to the mean square.
struct PowerSpectrum {
  std::vector<double> power;
  double binWidth_Hz = 0.0;

  double Frequency(size_t bin) const { return static_cast<double>(bin) * binWidth_Hz; }
  // The bin nearest to a frequency (clamped to the spectrum).
  size_t Bin(double frequency_Hz) const;
};

// The block is shortened at its end to an FFT size of small factors (by less than 3 %).
PowerSpectrum MeasurePowerSpectrum(std::span<const double> samples);

// The notch takes out +-25 Hz around a tone; its bins are counted at the mean density of the
// band's other bins, so that white noise reads the same with and without the notch.
inline constexpr double kNotchHalfWidth_Hz = 25.0;

struct NoiseReading {
  double unweighted_dBm0;     // 300 ... 3400 Hz
  double psophometric_dBm0p;  // the whole spectrum, weighted
  double density_per_Hz;      // mean square per hertz in 300 ... 3400 Hz
};

NoiseReading MeasureNoise(const PowerSpectrum& spectrum, std::optional<double> notch_Hz);

// Impulse noise: the block limited to 300 ... 3400 Hz (and notched around a tone) is compared with
// each threshold; a threshold in dBm0 is the peak of a sine of that level. Each threshold's
// counter counts a crossing and then stays deaf for the dead time.
inline constexpr double kImpulseDeadTime_s = 0.125;
// -40, -35, ... +5 dBm0.
std::vector<double> ImpulseThresholds_dBm0();

struct ImpulseCount {
  double threshold_dBm0;
  int count;
};

struct ImpulseNoise {
  double seconds = 0.0;  // the time counted over
  std::vector<ImpulseCount> counts;
  double largest_dBm0 = -300.0;  // the largest peak, as the level of a sine of that peak
};

ImpulseNoise NewImpulseTally();
// What the impulse counter sees of a stretch of output: the band, less a notch around a tone.
std::vector<double> ImpulseBand(std::span<const double> samples, std::optional<double> notch_Hz);
// Counts the impulses of one stretch already through ImpulseBand into the tally; each stretch
// starts with its counters ready.
void CountImpulses(std::span<const double> bandLimited, ImpulseNoise& tally);

}  // namespace mirel::meters
