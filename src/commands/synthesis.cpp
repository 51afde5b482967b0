/*
 * Computes filter taps from an attenuation table and a group delay table by a direct inverse
 * Fourier sum. The response is sampled once on the frequency grid through two splines, then every
 * tap sums over the whole grid at its own time. Intermediate results are narrowed to float at
 * fixed places, so changing a type or the order of a sum changes the taps.
 */
#include "commands/synthesis.h"

#include <cmath>

#include "commands/spline.h"

namespace mirel {
namespace {

// The span from -0.002 s to 0.049 s at 10000 taps per second gives the 510 taps of kTapCapacity.
constexpr float kEndTime_s = 0.049f;
constexpr float kFrequencyStep_Hz = 10.0f;
constexpr int kGridPoints = 400;  // 0 ... 3990 Hz
// A table value of 0 dB becomes an amplitude of 10^(6/20), about 2, which makes up for summing
// over non-negative frequencies only.
constexpr float kAmplitudeOffset_dB = -6.0f;
constexpr float kTwoPi = 6.2831855f;

struct Response {
  std::array<float, kGridPoints> amplitude{};
  std::array<float, kGridPoints> cosPhase{};
  std::array<float, kGridPoints> sinPhase{};
};

// Point i holds the response evaluated at (i - 1) * 10 Hz; point 0 is left at zero amplitude.
Response SampleResponse(const CharacteristicTable& attenuation_dB,
                        const CharacteristicTable& groupDelay_ms) {
  CharacteristicTable offset = attenuation_dB;
  for (int i = 0; i < offset.count; ++i) offset.value[i] += kAmplitudeOffset_dB;
  const CubicSpline attenuation(offset.frequency_Hz.data(), offset.value.data(), offset.count);
  const CubicSpline delay(groupDelay_ms.frequency_Hz.data(), groupDelay_ms.value.data(),
                          groupDelay_ms.count);

  Response response;
  response.cosPhase[0] = 1.0f;
  // Running sum: a constant delay of 1 ms takes 2 pi * 0.001 * 10, about 0.063 rad, off the phase
  // at each point, the first included.
  float phase = 0.0f;
  for (int i = 1; i < kGridPoints; ++i) {
    const float frequency = static_cast<float>(i - 1) * kFrequencyStep_Hz;
    response.amplitude[i] = static_cast<float>(std::pow(10.0, -attenuation(frequency) / 20.0));
    // The phase integrates the group delay (ms) over the 10 Hz steps.
    phase = static_cast<float>(phase - static_cast<double>(kTwoPi) * delay(frequency) * 0.001 *
                                           kFrequencyStep_Hz);
    response.cosPhase[i] = static_cast<float>(std::cos(phase));
    response.sinPhase[i] = static_cast<float>(std::sin(phase));
  }
  return response;
}

// Real part of the response times e^(j w), by cos(p + w) = cos p cos w - sin p sin w. The factor
// 10 / 10000 combines the frequency step with the tap spacing.
float Tap(const Response& response, float t) {
  float sum = 0.0f;
  for (int k = 0; k < kGridPoints; ++k) {
    const float frequency = static_cast<float>(k) * kFrequencyStep_Hz;
    const float w = static_cast<float>(static_cast<double>(kTwoPi) * frequency * t);
    const float cosW = static_cast<float>(std::cos(w));
    const float sinW = static_cast<float>(std::sin(w));
    sum += response.amplitude[k] * (response.cosPhase[k] * cosW - response.sinPhase[k] * sinW);
  }
  return kFrequencyStep_Hz / kTapRate_Hz * sum;
}

}  // namespace

TapTable SynthesiseTaps(const CharacteristicTable& attenuation_dB,
                        const CharacteristicTable& groupDelay_ms) {
  const Response response = SampleResponse(attenuation_dB, groupDelay_ms);
  TapTable table;
  // t accumulates rounding errors in float, so the count check, not the time, is what keeps the
  // writes inside the array.
  for (float t = kFirstTapTime_s; t < kEndTime_s && table.count < kTapCapacity;
       t += 1.0f / kTapRate_Hz) {
    table.taps[table.count++] = Tap(response, t);
  }
  return table;
}

}  // namespace mirel
