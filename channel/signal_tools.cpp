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
  if (n >= length - tail) return 0.5 + 0.5 * std::cos(std::numbers::pi * (n - (length - tail) + 1) / (tail + 1));
  return 1;
}

uint64_t RotateLeft(uint64_t x, int k) { return (x << k) | (x >> (64 - k)); }

}  // namespace

void Ramp::MoveTo(float target) {
  if (target == target_) return;
  target_ = target;
  step_ = (target_ - value_) / kRampSamples;
  remaining_ = kRampSamples;
}

void Ramp::Apply(float* samples, int count) {
  if (remaining_ == 0) {
    if (value_ == 1.0f) return;
    for (int i = 0; i < count; ++i) samples[i] *= value_;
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
  for (int i = 0; i < count; i += 2) {
    const double radius = std::sqrt(-2.0 * std::log(Uniform()));
    const CosSin angle = CosSinOf(static_cast<uint32_t>(NextBits() >> 32));
    samples[i] = static_cast<float>(radius * angle.cos);
    if (i + 1 < count) samples[i + 1] = static_cast<float>(radius * angle.sin);
  }
}

uint64_t DeriveSeed(uint64_t seed, uint64_t stream) {
  uint64_t z = seed + (stream + 1) * 0x9E3779B97F4A7C15ull;
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  return z ^ (z >> 31);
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

DelayLine::DelayLine(int capacity) : buffer_(static_cast<size_t>(capacity), 0.0f) {}

void DelayLine::SetDelay(int samples) {
  samples = std::clamp(samples, 0, static_cast<int>(buffer_.size()) - 1);
  if (samples == target_) return;
  if (fadeRemaining_ > 0) current_ = target_;  // a fade in progress ends where it was going
  target_ = samples;
  fadeRemaining_ = kRampSamples;
}

void DelayLine::Process(float* samples, int count) {
  const int size = static_cast<int>(buffer_.size());
  auto read = [&](int delay) {
    int at = write_ - delay;
    if (at < 0) at += size;
    return buffer_[static_cast<size_t>(at)];
  };
  for (int i = 0; i < count; ++i) {
    buffer_[static_cast<size_t>(write_)] = samples[i];
    if (fadeRemaining_ > 0) {
      const float weight = static_cast<float>(fadeRemaining_) / kRampSamples;
      samples[i] = weight * read(current_) + (1 - weight) * read(target_);
      if (--fadeRemaining_ == 0) current_ = target_;
    } else {
      samples[i] = read(current_);
    }
    if (++write_ == size) write_ = 0;
  }
}

std::vector<float> FirFromResponse(const std::function<std::complex<double>(double)>& response,
                                   int length, int origin) {
  // A grid of 8192 points over one turn: the response's time aliasing lies far beyond length.
  constexpr int kGrid = 8192;
  std::vector<std::complex<double>> spectrum(kGrid / 2 + 1);
  for (int k = 0; k <= kGrid / 2; ++k) spectrum[static_cast<size_t>(k)] =
      response(k * kSampleRate_Hz / kGrid);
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

std::complex<double> ResponseAt(const std::vector<float>& taps, double frequency_Hz) {
  std::complex<double> sum = 0;
  const double w = 2 * std::numbers::pi * frequency_Hz / kSampleRate_Hz;
  for (size_t n = 0; n < taps.size(); ++n) sum += static_cast<double>(taps[n]) * std::polar(1.0, -w * n);
  return sum;
}

double GroupDelaySamples(const std::vector<float>& taps, double frequency_Hz) {
  // tau = Re(sum n h[n] e^-jwn / sum h[n] e^-jwn).
  std::complex<double> weighted = 0;
  std::complex<double> plain = 0;
  const double w = 2 * std::numbers::pi * frequency_Hz / kSampleRate_Hz;
  for (size_t n = 0; n < taps.size(); ++n) {
    const std::complex<double> term = static_cast<double>(taps[n]) * std::polar(1.0, -w * n);
    plain += term;
    weighted += static_cast<double>(n) * term;
  }
  return std::abs(plain) > 0 ? (weighted / plain).real() : 0;
}

std::vector<float> Convolve(const std::vector<float>& a, const std::vector<float>& b) {
  if (a.empty() || b.empty()) return {};
  std::vector<float> out(a.size() + b.size() - 1, 0.0f);
  for (size_t i = 0; i < a.size(); ++i) {
    for (size_t j = 0; j < b.size(); ++j) out[i + j] += a[i] * b[j];
  }
  return out;
}

}  // namespace mirel::channel
