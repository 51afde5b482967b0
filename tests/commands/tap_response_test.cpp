#include "commands/tap_response.h"

#include <gtest/gtest.h>

#include <cmath>
#include <initializer_list>
#include <utility>

namespace mirel {
namespace {

// Taps given as (index, value); index 20 is t = 0, one index is 0.1 ms.
TapTable Taps(std::initializer_list<std::pair<int, float>> taps) {
  TapTable table;
  table.count = kTapCapacity;
  for (const auto& [index, value] : taps) table.taps[index] = value;
  return table;
}

struct ResponseCase {
  const char* what;
  TapTable taps;
  double frequency_Hz;
  double attenuation_dB;
  double groupDelay_ms;
};

// Small filters whose response is known in closed form.
TEST(TapResponseTest, SmallFiltersGiveTheirClosedFormResponse) {
  const double halfCos1000 = -20 * std::log10(std::cos(2 * M_PI * 1000 * 0.0001));
  const ResponseCase cases[] = {
      {"unit tap at t = 0", Taps({{20, 1}}), 1000, 0, 0},
      {"unit tap at t = 0, top of the band", Taps({{20, 1}}), 3999, 0, 0},
      {"half at 1 ms", Taps({{30, 0.5f}}), 700, 20 * std::log10(2.0), 1},
      {"a tenth at the first tap, 2 ms early", Taps({{0, 0.1f}}), 2500, 20, -2},
      {"symmetric pair about t = 0", Taps({{19, 0.5f}, {21, 0.5f}}), 1000, halfCos1000, 0},
      // H = 1 + 0.5 e^(-j omega 1 ms): at 500 Hz the echo opposes (H = 0.5, G = -0.0005 s).
      {"echo at 1 ms, opposing", Taps({{20, 1}, {30, 0.5f}}), 500, 20 * std::log10(2.0), -1},
      // At 1000 Hz it adds: H = 1.5, G = 0.0005 s.
      {"echo at 1 ms, adding", Taps({{20, 1}, {30, 0.5f}}), 1000, -20 * std::log10(1.5), 1 / 3.0},
  };
  for (const ResponseCase& c : cases) {
    const ToneResponse response = TapResponse(c.taps, c.frequency_Hz);
    EXPECT_NEAR(response.attenuation_dB, c.attenuation_dB, 1e-6) << c.what;
    EXPECT_NEAR(response.groupDelay_ms, c.groupDelay_ms, 1e-6) << c.what;
  }
}

TEST(TapResponseTest, TapsThatCancelGiveNoFiniteValues) {
  const ToneResponse silent = TapResponse(Taps({}), 1000);
  EXPECT_EQ(silent.attenuation_dB, INFINITY);
  EXPECT_TRUE(std::isnan(silent.groupDelay_ms));
}

}  // namespace
}  // namespace mirel
