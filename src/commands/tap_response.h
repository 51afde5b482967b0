// What the synthesised taps do to a tone: the frequency response of the re-reception filter, in
// the terms of the characteristic files, so that it can be laid over them.
#pragma once

#include "commands/synthesis.h"

namespace mirel {

struct ToneResponse {
  double attenuation_dB;  // -20 lg |H|: positive is a loss, as in the amplitude files
  double groupDelay_ms;   // -dphase/domega
};

// The response H(f) = sum of h[n] * e^(-j 2 pi f t[n]) of the taps at frequency_Hz, each tap at its
// time t[n] of the synthesis, so that the 2 ms of run-up before t = 0 do not count as delay.
// Taps that cancel at this frequency give an infinite attenuation and a NaN delay.
ToneResponse TapResponse(const TapTable& table, double frequency_Hz);

}  // namespace mirel
