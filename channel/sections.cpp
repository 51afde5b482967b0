#include "sections.h"

#include <cmath>
#include <complex>
#include <numbers>

#include "commands/synthesis.h"

namespace mirel::channel {
namespace {

constexpr double kHighPass_Hz = 200;
constexpr double kLowPass_Hz = 3900;
constexpr int kLowPassOrder = 6;
constexpr double kTableStep_Hz = 25;
constexpr double kTableEnd_Hz = 4000;
constexpr double kTapScale = 32768;

std::complex<double> Section(double frequency_Hz) {
  const std::complex<double> sHigh(0, frequency_Hz / kHighPass_Hz);
  std::complex<double> gain = sHigh * sHigh / (sHigh * sHigh + std::sqrt(2.0) * sHigh + 1.0);
  const std::complex<double> sLow(0, frequency_Hz / kLowPass_Hz);
  for (int k = 1; k <= kLowPassOrder; ++k) {
    const double angle = std::numbers::pi * (2 * k + kLowPassOrder - 1) / (2 * kLowPassOrder);
    gain /= sLow - std::polar(1.0, angle);
  }
  return gain;
}

}  // namespace

SectionResponse StandardSections(double sections, double frequency_Hz) {
  constexpr double kStep_Hz = 0.5;
  const double low = std::max(frequency_Hz - kStep_Hz, 0.0);
  const double high = frequency_Hz + kStep_Hz;
  const double phaseChange = std::arg(Section(high) / Section(low));
  const double delay_s = -phaseChange / (2 * std::numbers::pi * (high - low));
  return {-20 * std::log10(std::abs(Section(frequency_Hz))) * sections, delay_s * 1000 * sections};
}

std::vector<float> ReReceptionTaps(const emu::ModuleState& state) {
  std::vector<float> taps(static_cast<size_t>(kTapCapacity), 0.0f);
  if (state.fir && state.fir->inForce) {
    for (int n = 0; n < kTapCapacity; ++n) {
      taps[static_cast<size_t>(n)] = static_cast<float>(
          state.fir->taps[static_cast<size_t>(kTapCapacity - 1 - n)] / kTapScale);
    }
    return taps;
  }
  const double sections = state.reReception ? state.reReception->halfSections / 2.0 : 0.0;
  if (!(sections > 0)) {
    taps[kSectionOrigin] = 1;
    return taps;
  }
  CharacteristicTable attenuation;
  CharacteristicTable delay;
  for (double f = kTableStep_Hz; f <= kTableEnd_Hz; f += kTableStep_Hz) {
    const SectionResponse response = StandardSections(sections, f);
    const auto i = static_cast<size_t>(attenuation.count++);
    attenuation.frequency_Hz[i] = delay.frequency_Hz[i] = static_cast<float>(f);
    attenuation.value[i] = static_cast<float>(response.attenuation_dB);
    delay.value[i] = static_cast<float>(response.groupDelay_ms);
    delay.count = attenuation.count;
  }
  const TapTable synthesised = SynthesiseTaps(attenuation, delay);
  std::copy(synthesised.taps.begin(), synthesised.taps.end(), taps.begin());
  return taps;
}

}  // namespace mirel::channel
