#include "line_models.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "signal_tools.h"

namespace mirel::channel {
namespace {

constexpr double kR_ohm_km = 180;
constexpr double kL_H_km = 0.7e-3;
constexpr double kG_S_km = 1e-6;
constexpr double kC_F_km = 45e-9;
constexpr double kTermination_ohm = 600;
constexpr int kBalanceUnityCode = 64;

struct TwoPort {
  std::complex<double> a, b, c, d;
};

TwoPort Line(double length_km, double frequency_Hz) {
  // Below a few hertz the constants lose their meaning; the response there is that at 1 Hz.
  const double w = 2 * std::numbers::pi * std::max(frequency_Hz, 1.0);
  const std::complex<double> series(kR_ohm_km, w * kL_H_km);
  const std::complex<double> shunt(kG_S_km, w * kC_F_km);
  const std::complex<double> gamma = std::sqrt(series * shunt) * length_km;
  const std::complex<double> z0 = std::sqrt(series / shunt);
  return {std::cosh(gamma), z0 * std::sinh(gamma), std::sinh(gamma) / z0, std::cosh(gamma)};
}

}  // namespace

std::complex<double> LineGain(double length_km, double frequency_Hz) {
  if (!(length_km > 0)) return 1;
  const TwoPort p = Line(length_km, frequency_Hz);
  const double z = kTermination_ohm;
  return 2 * z / (p.a * z + p.b + p.c * z * z + p.d * z);
}

std::complex<double> LineInputImpedance(double length_km, double frequency_Hz) {
  if (!(length_km > 0)) return kTermination_ohm;
  const TwoPort p = Line(length_km, frequency_Hz);
  return (p.a * kTermination_ohm + p.b) / (p.c * kTermination_ohm + p.d);
}

std::complex<double> EchoFactor(int reflectCode, std::complex<double> lineImpedance) {
  const double balance = kTermination_ohm * std::clamp(reflectCode, 0, 127) / kBalanceUnityCode;
  return (lineImpedance - balance) / (lineImpedance + balance);
}

std::vector<float> LineTaps(double length_km) {
  return FirFromResponse([&](double f) { return LineGain(length_km, f); }, kLineTaps, kLineOrigin);
}

std::vector<float> EchoTaps(int reflectCode, double length_km) {
  return FirFromResponse(
      [&](double f) { return EchoFactor(reflectCode, LineInputImpedance(length_km, f)); },
      kEchoTaps, kEchoOrigin);
}

}  // namespace mirel::channel
