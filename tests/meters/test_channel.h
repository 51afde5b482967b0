// A channel for the meters' tests whose effect is known exactly: it writes the output of the
// generator's sections from their formulas (each piece delayed by a fraction of a sample, turned
// by a frequency offset and a phase of jitter and hits), then applies a loss against time, a
// filter, a polynomial distortion, band-limited noise of an exact power and impulses. None of it
// uses the meters' own DSP.
#pragma once

#include <complex>
#include <functional>
#include <vector>

#include "channel/meters/test_signals.h"

namespace mirel::meters::test {

struct PhaseHitAt {
  double time_s;
  double size_degree;
};

struct ImpulseAt {
  double time_s;
  double peak_dBm0;  // the peak, as the level of a sine of that peak
};

struct TestChannel {
  double gain_dB = 0.0;
  std::function<double(double t_s)> loss_dB = {};  // more loss against time: hits, drift
  double delay_samples = 0.0;
  double offset_Hz = 0.0;
  double jitter_degree = 0.0;  // peak-to-peak
  double jitter_Hz = 0.0;
  std::vector<PhaseHitAt> hits = {};
  std::vector<double> filter = {};  // FIR taps after the rest; none: a wire
  double squared = 0.0;             // y = x + squared x^2 + cubed x^3
  double cubed = 0.0;
  double noise_dBm0 = -300.0;  // white in 300 ... 3400 Hz
  std::vector<ImpulseAt> impulses = {};
  double extraSeconds = 0.0;  // output longer (or, negative, shorter) than the input
};

// What the channel makes of TestSignal(sections).
std::vector<float> ThroughChannel(const std::vector<SectionSpec>& sections,
                                  const TestChannel& channel);

// Where each section's body starts in TestSignal(sections), in seconds.
std::vector<double> BodyStarts(const std::vector<SectionSpec>& sections);

// An impulse as ThroughChannel adds it: a 1850 Hz burst with a Gaussian envelope (1.5 ms), all of
// it inside 300 ... 3400 Hz, whose peak is that of a sine of the level.
double ImpulseSample(double t_s, const ImpulseAt& impulse);

// The response of a filter, H(f) = sum of h[n] e^(-j omega n).
std::complex<double> FilterResponse(const std::vector<double>& taps, double frequency_Hz);

// Its group delay in samples as the meters define it: from the phases 50 Hz to either side
// (one-sided, of second order, at the ends of 300 ... 3400 Hz).
double FilterGroupDelay(const std::vector<double>& taps, double frequency_Hz);

}  // namespace mirel::meters::test
