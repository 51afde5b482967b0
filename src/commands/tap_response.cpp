#include "commands/tap_response.h"

#include <cmath>
#include <complex>
#include <numbers>

namespace mirel {

// With G = sum of t[n] h[n] e^(-j omega t[n]) = j dH/domega, the group delay is
// -d arg H / domega = Re(G / H): no phase unwrapping needed.
ToneResponse TapResponse(const TapTable& table, double frequency_Hz) {
  const double omega = 2.0 * std::numbers::pi * frequency_Hz;
  const double spacing_s = 1.0 / kTapRate_Hz;
  // e^(-j omega t[n]) by rotation from the first tap: one step per tap, exact enough in double
  // for 510 steps.
  const std::complex<double> step = std::polar(1.0, -omega * spacing_s);
  std::complex<double> rotation = std::polar(1.0, -omega * kFirstTapTime_s);
  std::complex<double> response = 0.0;
  std::complex<double> weighted = 0.0;
  for (int n = 0; n < table.count; ++n) {
    const std::complex<double> term = static_cast<double>(table.taps[n]) * rotation;
    response += term;
    weighted += (kFirstTapTime_s + n * spacing_s) * term;
    rotation *= step;
  }
  return {-20.0 * std::log10(std::abs(response)), 1000.0 * std::real(weighted / response)};
}

}  // namespace mirel
