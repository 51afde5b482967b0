// The subscriber line and the hybrid of a module as FIR filters at 10 000 samples/s.
//
// Subscriber line (`Line_km`): a 0.5 mm copper pair with polyethylene insulation, the usual
// local-network cable (TPP type), with primary constants constant over the voice band:
//   R = 180 ohm/km (loop, 20 C: 0.5 mm copper has 88 ohm/km per wire), L = 0.7 mH/km,
//   G = 1 uS/km, C = 45 nF/km.
// The line of length l is the two-port A = D = cosh(gamma l), B = Z0 sinh(gamma l),
// C = sinh(gamma l) / Z0 with gamma = sqrt((R + jwL)(G + jwC)) and Z0 = sqrt((R + jwL)/(G + jwC)),
// between a 600 ohm source and a 600 ohm load; its filter is the insertion gain
//   H = 2 * 600 / (600 A + B + 600^2 C + 600 D),
// which is 1 for 0 km (about 1.2 dB/km at 1 kHz, more at high frequencies).
//
// Hybrid (`Reflect_Code` 0 ... 127): the code sets a resistive balance network of
// Zb = 600 ohm * code / 64 (64 balances a 600 ohm termination exactly). The echo from the
// four-wire receive side into the four-wire transmit side is the reflection factor
//   rho = (Zin - Zb) / (Zin + Zb),
// where Zin is the impedance of the two-wire side: 600 ohm, or the subscriber line terminated by
// 600 ohm while it is in the circuit. The echo return loss is -20 lg |rho|: infinite for code 64
// on 600 ohm, 9.6 dB for code 127, 0 dB (total reflection) for code 0; a hybrid that was never
// commanded is balanced (code 64).
//
// Thread safety: pure functions.
#pragma once

#include <complex>
#include <vector>

namespace mirel::channel {

// Taps of the line filters; the response's time origin lies at tap kLineOrigin.
inline constexpr int kLineTaps = 128;
inline constexpr int kLineOrigin = 8;
inline constexpr int kEchoTaps = 64;
// The echo leaves out the two line filters that the delays of both directions count (see
// connection.h), so its origin lies that much later.
inline constexpr int kEchoOrigin = 2 * kLineOrigin;

// The insertion gain of length_km of line at frequency_Hz.
std::complex<double> LineGain(double length_km, double frequency_Hz);
// The impedance of the two-wire side: the line terminated by 600 ohm (600 ohm for 0 km).
std::complex<double> LineInputImpedance(double length_km, double frequency_Hz);
// The hybrid's echo factor for a balance code and the two-wire side's impedance.
std::complex<double> EchoFactor(int reflectCode, std::complex<double> lineImpedance);

std::vector<float> LineTaps(double length_km);
std::vector<float> EchoTaps(int reflectCode, double length_km);

}  // namespace mirel::channel
