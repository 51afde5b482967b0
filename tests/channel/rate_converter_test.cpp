// The live stream's rate converter: the band passes at its level with the stated delay, what
// would fold back or mirror into the band is removed, and the sample count follows the ratio.
#include "rate_converter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

namespace mirel::channel {
namespace {

struct Fit {
  double level_dB;  // of the amplitude, against 1
  double phase_rad;
};

// The sine of frequency_Hz fitted to samples from `from` on.
Fit FitSine(const std::vector<float>& samples, size_t from, double rate_Hz, double frequency_Hz) {
  double c = 0, s = 0;
  for (size_t n = from; n < samples.size(); ++n) {
    const double w = 2 * std::numbers::pi * frequency_Hz * static_cast<double>(n) / rate_Hz;
    c += samples[n] * std::cos(w);
    s += samples[n] * std::sin(w);
  }
  const double amplitude = 2 * std::hypot(c, s) / static_cast<double>(samples.size() - from);
  return {20 * std::log10(amplitude + 1e-12), std::atan2(c, s)};
}

std::vector<float> Sine(double frequency_Hz, double rate_Hz, double seconds) {
  std::vector<float> out(static_cast<size_t>(seconds * rate_Hz));
  for (size_t n = 0; n < out.size(); ++n) {
    out[n] = static_cast<float>(
        0.5 * std::sin(2 * std::numbers::pi * frequency_Hz * static_cast<double>(n) / rate_Hz));
  }
  return out;
}

// Converted in pieces of uneven sizes, as a stream brings them.
std::vector<float> Converted(RateConverter& converter, const std::vector<float>& in) {
  std::vector<float> out;
  for (size_t at = 0, piece = 1; at < in.size(); at += piece, piece = piece * 7 % 97 + 1) {
    const auto end = in.begin() + static_cast<long>(std::min(in.size(), at + piece));
    converter.Convert(std::vector<float>(in.begin() + static_cast<long>(at), end), out);
  }
  return out;
}

TEST(RateConverter, TheBandPassesAtItsLevelAfterTheStatedDelay) {
  struct Case {
    int from, to;
    double frequency_Hz;
  };
  // 100 Hz tells the delay whole (its period is longer); the others tell it modulo their period.
  for (const Case c : {Case{8000, 10000, 100}, Case{8000, 10000, 1000}, Case{8000, 10000, 3400},
                       Case{10000, 8000, 100}, Case{10000, 8000, 3400}, Case{44100, 10000, 100},
                       Case{10000, 48000, 3400}, Case{4000, 10000, 100}}) {
    RateConverter converter(c.from, c.to);
    const std::vector<float> in = Sine(c.frequency_Hz, c.from, 1);
    const std::vector<float> out = Converted(converter, in);
    EXPECT_NEAR(static_cast<double>(out.size()), c.to * 1.0, 2) << c.from << " to " << c.to;
    const Fit before = FitSine(in, 0, c.from, c.frequency_Hz);
    const Fit after = FitSine(out, static_cast<size_t>(c.to / 10), c.to, c.frequency_Hz);
    EXPECT_NEAR(after.level_dB - before.level_dB, 0, 0.01) << c.from << " to " << c.to;
    // The phase lag is the delay at this frequency.
    const double lag_s =
        (before.phase_rad - after.phase_rad) / (2 * std::numbers::pi * c.frequency_Hz);
    EXPECT_NEAR(std::remainder(lag_s - converter.Delay_s(), 1 / c.frequency_Hz), 0, 2e-6)
        << c.from << " to " << c.to << " at " << c.frequency_Hz;
  }
}

TEST(RateConverter, RemovesWhatWouldFoldOrMirrorIntoTheBand) {
  struct Case {
    int from, to;
    double sent_Hz, unwanted_Hz;
  };
  // 4700 Hz at 10 kHz would fold to 3300 Hz at 8 kHz; 3400 Hz at 8 kHz mirrors to 4600 Hz.
  for (const Case c : {Case{10000, 8000, 4700, 3300}, Case{8000, 10000, 3400, 4600}}) {
    RateConverter converter(c.from, c.to);
    const std::vector<float> out = Converted(converter, Sine(c.sent_Hz, c.from, 1));
    const Fit unwanted = FitSine(out, static_cast<size_t>(c.to / 10), c.to, c.unwanted_Hz);
    EXPECT_LT(unwanted.level_dB - 20 * std::log10(0.5), -65) << c.sent_Hz;
  }
}

TEST(RateConverter, TheChannelsOwnRatePassesUntouched) {
  RateConverter converter(10000, 10000);
  const std::vector<float> in = Sine(1000, 10000, 0.1);
  EXPECT_EQ(Converted(converter, in), in);
  EXPECT_EQ(converter.Delay_s(), 0);
}

}  // namespace
}  // namespace mirel::channel
