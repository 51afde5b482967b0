// A sample-rate converter for a live stream: a polyphase FIR for the rational ratio of the two
// rates (8000 to 10000 Hz is 5/4), a Kaiser-windowed sinc designed at their common multiple. Its
// transition band lies from 0.85 to 1.15 of the lower rate's Nyquist frequency with 70 dB in the
// stop band: at 8000 Hz flat to 3400 Hz, nothing folds back below 3400 Hz, and the delay is 1.8 ms
// (linear phase). It converts sample by sample, so that it adds only its filter's delay however
// little comes at a time.
//
// Thread safety: one thread per object.
#pragma once

#include <vector>

namespace mirel::channel {

class RateConverter {
 public:
  // Rates in whole hertz; equal rates pass the samples as they are.
  RateConverter(int from_Hz, int to_Hz);

  // Appends to out what in makes.
  void Convert(const std::vector<float>& in, std::vector<float>& out);
  // The delay it adds, in seconds.
  double Delay_s() const { return delay_s_; }

 private:
  int up_ = 1, down_ = 1;
  int taps_ = 1;                // per phase
  std::vector<float> phases_;   // up_ phases of taps_, each oldest input first
  std::vector<float> history_;  // 2 taps_: the last taps_ inputs end at written_
  int written_ = 0;
  int phase_ = 0;    // the next output's phase
  int pending_ = 1;  // inputs to take before the next output
  double delay_s_ = 0;
};

}  // namespace mirel::channel
