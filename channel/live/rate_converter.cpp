#include "rate_converter.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <numbers>
#include <numeric>

namespace mirel::channel {
namespace {

constexpr double kStopBand_dB = 70;
constexpr double kTransitionHalfWidth = 0.15;  // of the lower Nyquist frequency

}  // namespace

RateConverter::RateConverter(int from_Hz, int to_Hz) : history_(2, 0.0f) {
  if (from_Hz == to_Hz) return;
  const int common = std::gcd(from_Hz, to_Hz);
  up_ = to_Hz / common;
  down_ = from_Hz / common;
  // Kaiser's estimates of the window's beta and length for the stop band and transition width.
  const double rate = static_cast<double>(from_Hz) * up_;  // the common multiple
  const double nyquist = std::min(from_Hz, to_Hz) / 2.0;
  const double transition = 2 * kTransitionHalfWidth * nyquist / rate * 2 * std::numbers::pi;
  const double beta = 0.1102 * (kStopBand_dB - 8.7);
  const int length = static_cast<int>(std::ceil((kStopBand_dB - 7.95) / (2.285 * transition))) | 1;
  const double centre = (length - 1) / 2.0;
  taps_ = (length + up_ - 1) / up_;
  phases_.assign(static_cast<size_t>(up_) * static_cast<size_t>(taps_), 0.0f);
  const double cutoff = nyquist / rate;  // cycles per sample of the common rate
  for (int k = 0; k < length; ++k) {
    const double t = k - centre;
    const double sinc =
        t == 0 ? 1
               : std::sin(2 * std::numbers::pi * cutoff * t) / (2 * std::numbers::pi * cutoff * t);
    const double x = t / centre;
    const double window = std::cyl_bessel_i(0.0, beta * std::sqrt(std::max(0.0, 1 - x * x))) /
                          std::cyl_bessel_i(0.0, beta);
    // Tap k belongs to phase k mod up_, as its (k / up_)-th newest input; the gain up_ makes up
    // for the zeros that the common rate puts between the inputs.
    const int phase = k % up_;
    const int age = k / up_;
    phases_[static_cast<size_t>(phase * taps_ + taps_ - 1 - age)] =
        static_cast<float>(2 * cutoff * sinc * window * up_);
  }
  history_.assign(2 * static_cast<size_t>(taps_), 0.0f);
  written_ = taps_;
  delay_s_ = centre / rate;
}

void RateConverter::Convert(const std::vector<float>& in, std::vector<float>& out) {
  if (up_ == down_) {
    out.insert(out.end(), in.begin(), in.end());
    return;
  }
  for (const float sample : in) {
    if (written_ == static_cast<int>(history_.size())) {
      std::copy(history_.end() - taps_, history_.end(), history_.begin());
      written_ = taps_;
    }
    history_[static_cast<size_t>(written_++)] = sample;
    if (--pending_ > 0) continue;
    // Every output whose newest input this is: one or more when converting up.
    const float* window = history_.data() + written_ - taps_;
    while (pending_ == 0) {
      const float* taps = phases_.data() + static_cast<std::ptrdiff_t>(phase_) * taps_;
      out.push_back(std::inner_product(window, window + taps_, taps, 0.0f));
      const int step = phase_ + down_;
      phase_ = step % up_;
      pending_ = step / up_;
    }
  }
}

}  // namespace mirel::channel
