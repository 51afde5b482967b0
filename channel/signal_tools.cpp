#include "signal_tools.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>

#include "level_reference.h"

namespace mirel::channel {

const std::array<float, (1 << detail::kCosTableBits) + 1> detail::kCosTable = [] {
  constexpr int kSize = 1 << kCosTableBits;
  std::array<float, kSize + 1> table{};
  for (int i = 0; i <= kSize; ++i) {
    table[static_cast<size_t>(i)] = static_cast<float>(std::cos(2 * std::numbers::pi * i / kSize));
  }
  return table;
}();

namespace {

// 1 around the origin and the main part of the response; half Hann windows lead up to the origin
// and end the last quarter, so that the cut at both ends adds no ripple.
double Taper(int n, int length, int origin) {
  const int tail = length / 4;
  if (n < origin) return 0.5 - 0.5 * std::cos(std::numbers::pi * (n + 1) / (origin + 1));
  if (n >= length - tail)
    return 0.5 + 0.5 * std::cos(std::numbers::pi * (n - (length - tail) + 1) / (tail + 1));
  return 1;
}

uint64_t RotateLeft(uint64_t x, int k) { return (x << k) | (x >> (64 - k)); }

// The ziggurat of the standard normal density in 128 layers of equal area: x[i] the right edge of
// layer i (x[0] that of the base, which takes in the tail beyond kZigguratR), x[128] = 0, and the
// share of each layer that lies wholly under the density.
constexpr size_t kLayers = 128;
constexpr double kZigguratR = 3.442619855899;
constexpr double kLayerArea = 9.91256303526217e-3;

struct Ziggurat {
  std::array<double, kLayers + 1> x{};
  std::array<float, kLayers + 1> xFloat{};
  std::array<float, kLayers> inside{};
  Ziggurat() {
    double f = std::exp(-0.5 * kZigguratR * kZigguratR);
    x[0] = kLayerArea / f;
    x[1] = kZigguratR;
    for (size_t i = 2; i < kLayers; ++i) {
      x[i] = std::sqrt(-2 * std::log(kLayerArea / x[i - 1] + f));
      f = std::exp(-0.5 * x[i] * x[i]);
    }
    x[kLayers] = 0;
    for (size_t i = 0; i <= kLayers; ++i) xFloat[i] = static_cast<float>(x[i]);
    for (size_t i = 0; i < kLayers; ++i) inside[i] = static_cast<float>(x[i + 1] / x[i]);
  }
};

const Ziggurat kZiggurat;

}  // namespace

void Ramp::MoveTo(float target) {
  if (target == target_) return;
  target_ = target;
  step_ = (target_ - value_) / kRampSamples;
  remaining_ = kRampSamples;
}

void Ramp::Apply(float* samples, int count) {
  if (remaining_ == 0) {
    Scale(samples, count, value_);
    return;
  }
  for (int i = 0; i < count; ++i) samples[i] *= Next();
}

uint32_t PhaseStepOf(double frequency_Hz) {
  const double turns = frequency_Hz / kSampleRate_Hz;
  return static_cast<uint32_t>(
      static_cast<int64_t>(std::llround((turns - std::floor(turns)) * kPhaseTurn)));
}

uint32_t PhaseOfDegrees(double degrees) {
  const double turns = degrees / 360.0;
  return static_cast<uint32_t>(
      static_cast<int64_t>(std::llround((turns - std::floor(turns)) * kPhaseTurn)));
}

RandomSource::RandomSource(uint64_t seed) {
  for (uint64_t i = 0; i < 4; ++i) state_[i] = DeriveSeed(seed, i);
}

uint64_t RandomSource::NextBits() {
  const uint64_t result = RotateLeft(state_[1] * 5, 7) * 9;
  const uint64_t t = state_[1] << 17;
  state_[2] ^= state_[0];
  state_[3] ^= state_[1];
  state_[1] ^= state_[2];
  state_[0] ^= state_[3];
  state_[2] ^= t;
  state_[3] = RotateLeft(state_[3], 45);
  return result;
}

void RandomSource::Gaussian(float* samples, int count) {
  for (int i = 0; i < count; ++i) {
    // One draw: the layer from the low 7 bits, the position in it from the high 32.
    const uint64_t bits = NextBits();
    const size_t layer = bits & (kLayers - 1);
    const float u = static_cast<float>(static_cast<int32_t>(bits >> 32)) * 0x1.0p-31f;
    samples[i] = std::abs(u) < kZiggurat.inside[layer]
                     ? u * kZiggurat.xFloat[layer]
                     : static_cast<float>(OutsideRectangle(layer, u));
  }
}

double RandomSource::OutsideRectangle(size_t layer, double u) {
  const auto& x = kZiggurat.x;
  for (;;) {
    if (layer == 0) {
      // The tail beyond R (Marsaglia's method).
      double t = 0, y = 0;
      do {
        t = std::log(Uniform()) / kZigguratR;
        y = std::log(Uniform());
      } while (-2 * y < t * t);
      return u < 0 ? t - kZigguratR : kZigguratR - t;
    }
    // The wedge between the layer's rectangle and the density.
    const double v = u * x[layer];
    const double f0 = std::exp(-0.5 * (x[layer] * x[layer] - v * v));
    const double f1 = std::exp(-0.5 * (x[layer + 1] * x[layer + 1] - v * v));
    if (f1 + (f0 - f1) * Uniform() < 1.0) return v;
    // Rejected: a new draw.
    const uint64_t bits = NextBits();
    layer = bits & (kLayers - 1);
    u = static_cast<int32_t>(bits >> 32) * 0x1.0p-31;
    if (std::abs(u) < kZiggurat.inside[layer]) return u * x[layer];
  }
}

uint64_t DeriveSeed(uint64_t seed, uint64_t stream) {
  uint64_t z = seed + (stream + 1) * 0x9E3779B97F4A7C15ull;
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  return z ^ (z >> 31);
}

uint64_t BurstTimer::Span() const {
  if (period_ == 0) return UINT64_MAX;
  const uint64_t burstEnd = std::min(duration_, period_);
  return position_ < burstEnd ? burstEnd - position_ : period_ - position_;
}

void BurstTimer::Set(uint64_t durationTicks, uint64_t periodTicks) {
  if (durationTicks == duration_ && periodTicks == period_) return;
  duration_ = durationTicks;
  period_ = periodTicks;
  position_ = 0;
}

uint64_t TicksOf(double seconds) {
  if (!(seconds > 0)) return 0;
  return static_cast<uint64_t>(std::llround(std::min(seconds, 1e9) * kSampleRate_Hz));
}

DelayLine::DelayLine(int capacity)
    : capacity_(capacity), buffer_(static_cast<size_t>(capacity + kChunk), 0.0f) {}

void DelayLine::SetDelay(int samples) {
  samples = std::clamp(samples, 0, capacity_ - 1);
  if (samples == target_) return;
  if (fadeRemaining_ > 0) current_ = target_;  // a fade in progress ends where it was going
  target_ = samples;
  fadeRemaining_ = kRampSamples;
}

void DelayLine::Process(float* samples, int count) {
  for (int at = 0; at < count; at += kChunk)
    ProcessChunk(samples + at, std::min(kChunk, count - at));
}

void DelayLine::Read(int delay, float* out, int count) const {
  const int size = static_cast<int>(buffer_.size());
  int from = write_ - count - delay;
  if (from < 0) from += size;
  const int first = std::min(count, size - from);
  std::copy_n(buffer_.begin() + from, first, out);
  std::copy_n(buffer_.begin(), count - first, out + first);
}

void DelayLine::ProcessChunk(float* samples, int count) {
  const int size = static_cast<int>(buffer_.size());
  const int first = std::min(count, size - write_);
  std::copy_n(samples, first, buffer_.begin() + write_);
  std::copy_n(samples + first, count - first, buffer_.begin());
  write_ = (write_ + count) % size;
  Read(current_, samples, count);
  if (fadeRemaining_ == 0) return;
  float next[kChunk];
  Read(target_, next, count);
  for (int i = 0; i < count; ++i) {
    const float weight = static_cast<float>(fadeRemaining_) / kRampSamples;
    samples[i] = weight * samples[i] + (1 - weight) * next[i];
    if (fadeRemaining_ > 0) --fadeRemaining_;
  }
  if (fadeRemaining_ == 0) current_ = target_;
}

AnalyticSignal::AnalyticSignal() {
  const std::vector<float> taps = HilbertTaps();
  for (size_t j = 0; j < odd_.size(); ++j) odd_[j] = taps[kCentre + 2 * j + 1];
}

std::vector<float> AnalyticSignal::HilbertTaps() {
  // 2 / (pi k) for odd k around the centre.
  std::vector<float> taps(kTaps, 0.0f);
  for (int n = 0; n < kTaps; ++n) {
    const int k = n - kCentre;
    if (k % 2 == 0) continue;
    taps[static_cast<size_t>(n)] =
        static_cast<float>(2 / (std::numbers::pi * k) * Blackman(n, kTaps));
  }
  return taps;
}

namespace {

// out[i] = sum over the odd taps of tap * (centre[i - k] - centre[i + k]), for a block.
MIREL_VECTOR_CLONES void Antisymmetric(const float* __restrict centre, const float* __restrict odd,
                                       float* __restrict out) {
  constexpr int kBlock = AnalyticSignal::kBlock;
  constexpr int kOddTaps = AnalyticSignal::kCentre / 2 + 1;
  std::fill_n(out, kBlock, 0.0f);
  for (int j = 0; j < kOddTaps; ++j) {
    const int k = 2 * j + 1;
    const float tap = odd[j];
    for (int i = 0; i < kBlock; ++i) out[i] += tap * (centre[i - k] - centre[i + k]);
  }
}

}  // namespace

void AnalyticSignal::Process(const float* in, float* real, float* imaginary) {
  std::copy(history_.begin() + kBlock, history_.end(), history_.begin());
  std::copy_n(in, kBlock, history_.end() - kBlock);
  // Sample i of the block is history_[2 kCentre + i]; the output is centred kCentre before it.
  const float* centre = history_.data() + kCentre;
  std::copy_n(centre, kBlock, real);
  if (imaginary == nullptr) return;
  Antisymmetric(centre, odd_.data(), imaginary);
}

std::vector<float> FirFromResponse(const std::function<std::complex<double>(double)>& response,
                                   int length, int origin) {
  // A grid of 8192 points over one turn: the response's time aliasing lies far beyond length.
  constexpr int kGrid = 8192;
  std::vector<std::complex<double>> spectrum(kGrid / 2 + 1);
  for (int k = 0; k <= kGrid / 2; ++k)
    spectrum[static_cast<size_t>(k)] = response(k * kSampleRate_Hz / kGrid);
  std::vector<float> taps(static_cast<size_t>(length));
  for (int n = 0; n < length; ++n) {
    const double t = n - origin;
    double sum = spectrum[0].real() + spectrum[kGrid / 2].real() * std::cos(std::numbers::pi * t);
    for (int k = 1; k < kGrid / 2; ++k) {
      const double w = 2 * std::numbers::pi * k * t / kGrid;
      sum += 2 * (spectrum[static_cast<size_t>(k)].real() * std::cos(w) -
                  spectrum[static_cast<size_t>(k)].imag() * std::sin(w));
    }
    taps[static_cast<size_t>(n)] = static_cast<float>(sum / kGrid * Taper(n, length, origin));
  }
  return taps;
}

double Blackman(int n, int length) {
  const double x = 2 * std::numbers::pi * n / (length - 1);
  return 0.42 - 0.5 * std::cos(x) + 0.08 * std::cos(2 * x);
}

double GroupDelaySamples(const std::vector<float>& taps, double frequency_Hz) {
  // tau = Re(sum n h[n] e^-jwn / sum h[n] e^-jwn).
  std::complex<double> weighted = 0;
  std::complex<double> plain = 0;
  const double w = 2 * std::numbers::pi * frequency_Hz / kSampleRate_Hz;
  for (size_t n = 0; n < taps.size(); ++n) {
    const auto at = static_cast<double>(n);
    const std::complex<double> term = static_cast<double>(taps[n]) * std::polar(1.0, -w * at);
    plain += term;
    weighted += at * term;
  }
  return std::abs(plain) > 0 ? (weighted / plain).real() : 0;
}

}  // namespace mirel::channel
