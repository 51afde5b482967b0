// Spectra and band filters of sample blocks, through FFTW in double precision.
//
// A band filter works in the frequency domain with zero phase: a gain of 1 between the band's
// edges, falling to 0 along a raised cosine over the band's skirt outside them. Blocks are padded
// with zeros to an FFT size of small prime factors, so the filter does not wrap around; the first
// and last few milliseconds of a block hold the filter's run-in and run-out.
//
// Thread safety: none; FFTW's planner is shared by the process, so call from one thread.
#pragma once

#include <complex>
#include <cstddef>
#include <functional>
#include <span>
#include <vector>

namespace mirel::meters {

using Complex = std::complex<double>;

struct Band {
  double low_Hz;
  double high_Hz;
  double skirt_Hz;  // width of the raised-cosine fall outside each edge
};

// The gain of the band's filter at a frequency (of either sign: the filter is symmetric).
double BandGain(const Band& band, double frequency_Hz);

// The smallest size not below n whose prime factors are 2, 3, 5 and 7 (fast for FFTW).
size_t FastFftSize(size_t n);
// The largest such size not above n (n >= 1).
size_t FastFftSizeBelow(size_t n);

// The n / 2 + 1 bins of the DFT of the samples padded with zeros to n >= samples.size().
std::vector<Complex> RealFft(std::span<const double> samples, size_t n);
// The samples of length n whose DFT has these n / 2 + 1 bins.
std::vector<double> InverseRealFft(std::span<const Complex> bins, size_t n);

// The inverse DFT of a full spectrum of n bins (1 / n included).
std::vector<Complex> InverseFft(std::vector<Complex> spectrum);

// The samples through a zero-phase filter of this gain against frequency (0 ... 5000 Hz).
std::vector<double> Filter(std::span<const double> samples,
                           const std::function<double(double)>& gain);
// The samples limited to the band.
std::vector<double> BandLimit(std::span<const double> samples, const Band& band);
// The analytic signal of the samples' content in the band (positive frequencies only): its real
// part is BandLimit's result, its magnitude the envelope.
std::vector<Complex> AnalyticSignal(std::span<const double> samples, const Band& band);

// The samples with every frequency moved up by shift_Hz (down when negative): their analytic
// signal in 20 ... 4980 Hz turned by the shift.
std::vector<double> ShiftFrequency(std::span<const double> samples, double shift_Hz);

// A four-term Blackman-Harris window (sidelobes 92 dB down) of n points.
std::vector<double> BlackmanHarris(size_t n);

}  // namespace mirel::meters
