#include "channel/meters/psophometric.h"

#include <array>
#include <cmath>

#include "channel/level_reference.h"

namespace mirel::meters {
namespace {

struct WeightPoint {
  double frequency_Hz;
  double weight_dB;
};

constexpr std::array<WeightPoint, 24> kWeights = {{
    {16.66, -85.0}, {50, -63.0},  {100, -41.0},  {200, -21.0},  {300, -10.6},  {400, -6.3},
    {500, -3.6},    {600, -2.0},  {700, -0.9},   {800, 0.0},    {900, 0.6},    {1000, 1.0},
    {1200, 0.0},    {1400, -0.9}, {1600, -1.7},  {1800, -2.4},  {2000, -3.0},  {2500, -4.2},
    {3000, -5.6},   {3500, -8.5}, {4000, -15.0}, {4500, -25.0}, {5000, -36.0}, {6000, -43.0},
}};

}  // namespace

double PsophometricWeight_dB(double frequency_Hz) {
  if (!(frequency_Hz > kWeights.front().frequency_Hz)) return kWeights.front().weight_dB;
  for (size_t i = 1; i < kWeights.size(); ++i) {
    const WeightPoint& above = kWeights[i];
    if (frequency_Hz <= above.frequency_Hz) {
      const WeightPoint& below = kWeights[i - 1];
      const double fraction = std::log(frequency_Hz / below.frequency_Hz) /
                              std::log(above.frequency_Hz / below.frequency_Hz);
      return below.weight_dB + fraction * (above.weight_dB - below.weight_dB);
    }
  }
  return kWeights.back().weight_dB;
}

double WhiteNoiseWeight_dB() {
  double sum = 0.0;
  int count = 0;
  for (double f = channel::kBandLow_Hz; f <= channel::kBandHigh_Hz; f += 1.0, ++count) {
    sum += std::pow(10.0, PsophometricWeight_dB(f) / 10.0);
  }
  return 10.0 * std::log10(sum / count);
}

}  // namespace mirel::meters
