// Small building blocks of the channel's signal processing at 10 000 samples/s: a gain that
// ramps to its target, a 32-bit phase oscillator, a seeded noise source, a timer of bursts, a
// delay line that crossfades when its length changes, the analytic signal, and the design and
// measurement of FIR filters from a frequency response.
//
// Samples are single precision; phases are 32-bit accumulators (2^32 is one turn), as in the
// module's own oscillators, so that a frequency given as a phase step is exact.
//
// Thread safety: every object is used by one thread at a time.
#pragma once

#include <algorithm>
#include <array>
#include <complex>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

// The hot loops are compiled for AVX2 with FMA as well as for the baseline, the version chosen when
// the program starts. Not under ThreadSanitizer: it instruments the function that chooses (an ifunc
// resolver, run while the program is being loaded, before the sanitizer is ready), and the program
// would crash at once.
#if defined(__SANITIZE_THREAD__)
#define MIREL_VECTOR_CLONES
#else
#define MIREL_VECTOR_CLONES __attribute__((target_clones("avx2", "fma", "default")))
#endif

namespace mirel::channel {

// Samples over which a changed setting moves to its new value: 10 ms.
inline constexpr int kRampSamples = 100;

// A gain that moves linearly to a new target over kRampSamples, so that a change makes no click.
class Ramp {
 public:
  explicit Ramp(float value = 0) : value_(value), target_(value) {}
  // Jump: the value is target at once (for the first setting, before any signal passed).
  void Set(float target) { value_ = target_ = target, remaining_ = 0; }
  void MoveTo(float target);
  float Target() const { return target_; }
  bool Moving() const { return remaining_ > 0; }
  // The next value.
  float Next() {
    if (remaining_ > 0) value_ = --remaining_ == 0 ? target_ : value_ + step_;
    return value_;
  }
  // Multiplies count samples in place by the ramp.
  void Apply(float* samples, int count);

 private:
  float value_;
  float target_;
  float step_ = 0;
  int remaining_ = 0;
};

// One turn of a 32-bit phase accumulator.
inline constexpr double kPhaseTurn = 4294967296.0;

// The phase step per sample of a frequency, rounded: exact for the steps the module's words hold.
uint32_t PhaseStepOf(double frequency_Hz);
// A phase in degrees as a 32-bit phase (wrapping).
uint32_t PhaseOfDegrees(double degrees);

// cos and sin of a 32-bit phase from a table with linear interpolation (error below 1e-6).
struct CosSin {
  float cos;
  float sin;
};

namespace detail {
inline constexpr int kCosTableBits = 12;
// cos over one turn in 2^kCosTableBits steps, and one more entry.
extern const std::array<float, (1 << kCosTableBits) + 1> kCosTable;
inline float CosOfTable(uint32_t phase) {
  constexpr int kFractionBits = 32 - kCosTableBits;
  const uint32_t index = phase >> kFractionBits;
  const float fraction =
      static_cast<float>(phase & ((1u << kFractionBits) - 1)) * (1.0f / (1u << kFractionBits));
  const float a = kCosTable[index];
  return a + (kCosTable[index + 1] - a) * fraction;
}
}  // namespace detail

inline float CosOf(uint32_t phase) { return detail::CosOfTable(phase); }
inline float SinOf(uint32_t phase) { return detail::CosOfTable(phase - (1u << 30)); }
inline CosSin CosSinOf(uint32_t phase) { return {CosOf(phase), SinOf(phase)}; }

// A seeded source of uniform and Gaussian numbers (xoshiro256**; Gaussian by the ziggurat method
// of Marsaglia and Tsang in Doornik's form, "An Improved Ziggurat Method to Generate Normal Random
// Samples", 2005, 128 layers): the same seed gives the same numbers on every machine.
class RandomSource {
 public:
  explicit RandomSource(uint64_t seed);
  uint64_t NextBits();
  // Uniform in (0, 1].
  double Uniform() { return (static_cast<double>(NextBits() >> 11) + 1.0) * 0x1.0p-53; }
  // Fills samples with Gaussian numbers of unit variance.
  void Gaussian(float* samples, int count);

 private:
  // A Gaussian number for a draw that fell outside the ziggurat's rectangle: layer and position u
  // in (-1, 1) of the draw.
  double OutsideRectangle(size_t layer, double u);

  uint64_t state_[4];
};

// A seed derived from another one, for the next of several independent sources (splitmix64).
uint64_t DeriveSeed(uint64_t seed, uint64_t stream);

// Bursts of a setting: in each period of periodTicks samples the first durationTicks are the
// burst. A period of 0 has no bursts; a duration as long as the period is always a burst.
class BurstTimer {
 public:
  // A changed setting starts a new period.
  void Set(uint64_t durationTicks, uint64_t periodTicks);
  void Restart() { position_ = 0; }
  // No period: the setting is never in a burst (or, for a cadence, always on).
  bool Continuous() const { return period_ == 0; }
  // Whether the sample `ahead` samples after the next one lies in a burst.
  bool InBurst(uint64_t ahead = 0) const {
    return period_ != 0 && (position_ + ahead) % period_ < duration_;
  }
  // How many samples from the next one on are alike (all in a burst or all outside); no period:
  // unbounded.
  uint64_t Span() const;
  void Advance(uint64_t samples) {
    if (period_ != 0) position_ = (position_ + samples) % period_;
  }
  // Whether the next sample lies in a burst, and on to the one after it.
  bool Next() {
    const bool burst = InBurst();
    Advance(1);
    return burst;
  }

 private:
  uint64_t duration_ = 0;
  uint64_t period_ = 0;
  uint64_t position_ = 0;
};

// Calls run(begin, end, inBurst) for the runs of samples 0 ... count - 1 that the timer finds
// alike, and advances the timer past them.
template <typename Run>
void ForEachRun(BurstTimer& timer, int count, Run run) {
  for (int begin = 0; begin < count;) {
    const uint64_t span = std::min<uint64_t>(timer.Span(), static_cast<uint64_t>(count - begin));
    const int end = begin + static_cast<int>(span);
    run(begin, end, timer.InBurst());
    timer.Advance(span);
    begin = end;
  }
}

// Multiplies count samples by gain.
inline void Scale(float* samples, int count, float gain) {
  if (gain == 1.0f) return;
  for (int i = 0; i < count; ++i) samples[i] *= gain;
}

// Seconds of the module's 0.1 ms time base as a count of samples.
uint64_t TicksOf(double seconds);

// A delay of whole samples; a new length is reached by a crossfade over kRampSamples from the
// old read position to the new one, so that a change makes no click.
class DelayLine {
 public:
  explicit DelayLine(int capacity);
  void SetDelay(int samples);  // clamped to 0 ... capacity - 1
  int Delay() const { return target_; }
  void Process(float* samples, int count);

 private:
  static constexpr int kChunk = 64;  // samples written before they are read
  void ProcessChunk(float* samples, int count);
  // count samples from the one `delay` before the oldest sample just written.
  void Read(int delay, float* out, int count) const;

  int capacity_;
  std::vector<float> buffer_;  // capacity_ + kChunk: a chunk written never overwrites a delayed one
  int write_ = 0;
  int current_ = 0;
  int target_ = 0;
  int fadeRemaining_ = 0;
};

// The analytic signal of a block: the input delayed by kCentre samples (the real part) and its
// Hilbert transform (the imaginary part), a Blackman-windowed transformer of kTaps taps. Computed
// directly: every other tap is zero and the rest are antisymmetric, 24 products a sample.
class AnalyticSignal {
 public:
  static constexpr int kTaps = 95;
  static constexpr int kCentre = kTaps / 2;
  static constexpr int kBlock = 64;

  AnalyticSignal();
  // in: kBlock samples; real, imaginary: kBlock samples each, or imaginary null (then only the
  // delay is done).
  void Process(const float* in, float* real, float* imaginary);
  // The transformer's taps, for its response.
  static std::vector<float> HilbertTaps();

 private:
  std::array<float, kCentre / 2 + 1> odd_{};           // tap kCentre + 2j + 1
  std::array<float, 2 * kCentre + kBlock> history_{};  // the last 2 kCentre samples, then the block
};

// An FIR filter of `length` taps whose response approximates response(f) over 0 ... 5000 Hz, by
// frequency sampling on a fine grid, tapered at both ends; the response's time origin lies at tap
// `origin`, so that the part of the response before t = 0 (a band-limited filter rings ahead of
// its main peak) is kept.
std::vector<float> FirFromResponse(const std::function<std::complex<double>(double)>& response,
                                   int length, int origin);

// Tap n of a Blackman window of `length` taps.
double Blackman(int n, int length);

// The group delay of taps at frequency_Hz, in samples, counted from tap 0.
double GroupDelaySamples(const std::vector<float>& taps, double frequency_Hz);

}  // namespace mirel::channel
