#include "channel_rig.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "level_reference.h"
#include "signal_tools.h"

namespace mirel::channel::test {
namespace {

constexpr double kRate = kSampleRate_Hz;

struct Fit {
  double amplitude;
  double phase_degrees;
};

Fit FitSine(const Signal& signal, double frequency_Hz) {
  double c = 0, s = 0;
  for (size_t n = 0; n < signal.size(); ++n) {
    const double w = 2 * std::numbers::pi * frequency_Hz * n / kRate;
    c += signal[n] * std::cos(w);
    s += signal[n] * std::sin(w);
  }
  const double scale = 2.0 / signal.size();
  return {std::hypot(c, s) * scale, std::atan2(-s, c) * 180 / std::numbers::pi};
}

}  // namespace

ChannelRig::ChannelRig() {
  records.CurrentSettings[0].ModulePresent = 1;
  records.CurrentSettings[1].ModulePresent = 1;
}

void ChannelRig::Vf4() {
  commands.SetRelays(0, 0);
  commands.SetRelays(0, 1);
}

Connection ChannelRig::Connect(uint64_t seed) {
  Connection connection(seed);
  connection.Configure(State(0), State(1));
  return connection;
}

Signal ChannelRig::Pass(const Signal& input, int from, uint64_t seed) {
  Connection connection = Connect(seed);
  const Signal silence(input.size(), 0.0f);
  Signal outA(input.size()), outB(input.size());
  const Signal& inA = from == 0 ? input : silence;
  const Signal& inB = from == 0 ? silence : input;
  connection.Process(inA.data(), inB.data(), outA.data(), outB.data(),
                     static_cast<int>(input.size()));
  return from == 0 ? outB : outA;
}

Signal Tone(double frequency_Hz, double level_dBm0, double seconds) {
  Signal out(static_cast<size_t>(seconds * kRate));
  const double peak = kZeroDbm0Peak * std::pow(10.0, level_dBm0 / 20);
  for (size_t n = 0; n < out.size(); ++n) {
    out[n] = static_cast<float>(peak * std::sin(2 * std::numbers::pi * frequency_Hz * n / kRate));
  }
  return out;
}

Signal Silence(double seconds) { return Signal(static_cast<size_t>(seconds * kRate), 0.0f); }

Signal WhiteNoise(double seconds, double rms, uint64_t seed) {
  Signal out(static_cast<size_t>(seconds * kRate));
  RandomSource random(seed);
  random.Gaussian(out.data(), static_cast<int>(out.size()));
  for (float& x : out) x = static_cast<float>(x * rms);
  return out;
}

Signal Slice(const Signal& signal, double from_s, double to_s) {
  const auto from = std::min(signal.size(), static_cast<size_t>(std::lround(from_s * kRate)));
  const auto to = std::min(signal.size(), static_cast<size_t>(std::lround(to_s * kRate)));
  return Signal(signal.begin() + static_cast<long>(from), signal.begin() + static_cast<long>(to));
}

double LevelDbm0(const Signal& signal) {
  double sum = 0;
  for (const float x : signal) sum += static_cast<double>(x) * x;
  return 10 * std::log10(sum / signal.size() / kZeroDbm0MeanSquare);
}

double ToneLevelDbm0(const Signal& signal, double frequency_Hz) {
  return 20 * std::log10(FitSine(signal, frequency_Hz).amplitude / kZeroDbm0Peak);
}

double TonePhaseDegrees(const Signal& signal, double frequency_Hz) {
  return FitSine(signal, frequency_Hz).phase_degrees;
}

double ToneFrequency(const Signal& signal) {
  double first = -1, last = -1;
  int crossings = 0;
  for (size_t n = 1; n < signal.size(); ++n) {
    if (signal[n - 1] < 0 && signal[n] >= 0) {
      const double at = (n - 1) + signal[n - 1] / (signal[n - 1] - signal[n]);
      if (first < 0) first = at;
      last = at;
      ++crossings;
    }
  }
  return crossings > 1 ? (crossings - 1) * kRate / (last - first) : 0;
}

double DelaySamples(const Signal& input, const Signal& output, int maxLag) {
  auto correlation = [&](int lag) {
    double sum = 0;
    for (size_t n = 0; n + static_cast<size_t>(lag) < output.size() && n < input.size(); ++n) {
      sum += static_cast<double>(input[n]) * output[n + static_cast<size_t>(lag)];
    }
    return sum;
  };
  int best = 0;
  double bestValue = correlation(0);
  for (int lag = 1; lag <= maxLag; ++lag) {
    const double value = correlation(lag);
    if (value > bestValue) best = lag, bestValue = value;
  }
  if (best == 0 || best == maxLag) return best;
  const double before = correlation(best - 1), after = correlation(best + 1);
  return best + 0.5 * (before - after) / (before - 2 * bestValue + after);
}

double LargestSecondDifference(const Signal& signal) {
  double largest = 0;
  for (size_t n = 2; n < signal.size(); ++n) {
    largest = std::max(
        largest, std::abs(static_cast<double>(signal[n]) - 2.0 * signal[n - 1] + signal[n - 2]));
  }
  return largest;
}

}  // namespace mirel::channel::test
