// The conventions that the software channel and its meters share: the sample rate, the level
// reference and the physical reading of each setting. A channel built on them and a meter built on
// them agree by construction, so a round trip measures what the operator set.
//
// Samples are single-precision floats; full scale is ±1.0. Level reference (ITU-T G.711's digital
// milliwatt): 0 dBm0 is a sine whose peak is 10^(−3.14/20) of full scale, so a full-scale sine is
// +3.14 dBm0. A level in dBm0 is 10·log10(mean square / kZeroDbm0MeanSquare); a setting in dBm is
// taken as that many dBm0 (the modules' 0 dBm is the channel's 0 dBm0 point).
//
// Readings (what a value of the module state means on the signal):
// - attenuation and gains in dB: power ratio of the signal, 10·log10;
// - noise level: Gaussian white noise limited to 300–3400 Hz, its total power in that band,
//   unweighted (a psophometric meter reads it about 2.5 dB lower);
// - phase jitter: sinusoidal, the setting in degrees is the peak-to-peak phase deviation;
// - phase hit: a step of the carrier phase by the setting in degrees, once per interval;
// - frequency offset: a positive value raises every frequency of the band by that many hertz;
// - delay: the time by which the whole path delays the signal, measured at the band's centre
//   (1850 Hz, the middle of kBandLow_Hz ... kBandHigh_Hz) as group delay;
// - nonlinear distortion: a second-order term that gives a 0 dBm0 sine a second harmonic of the
//   setting's percent of its amplitude;
// - impulse noise level: the peak of each impulse is that of a sine of the level.
//
// Thread safety: constants only.
#pragma once

namespace mirel::channel {

// The modules' signal processing rate (that of the re-reception filter).
inline constexpr double kSampleRate_Hz = 10000.0;

// 0 dBm0: peak, RMS and mean square of its sine, in full-scale units.
inline constexpr double kZeroDbm0Peak = 0.6966265141107687;
inline constexpr double kZeroDbm0Rms = 0.4925893320820707;
inline constexpr double kZeroDbm0MeanSquare = 0.24264425008106053;

// The voice-frequency band in which levels, noise and the characteristic are defined.
inline constexpr double kBandLow_Hz = 300.0;
inline constexpr double kBandHigh_Hz = 3400.0;
// Where the path's delay is measured.
inline constexpr double kBandCentre_Hz = (kBandLow_Hz + kBandHigh_Hz) / 2;

}  // namespace mirel::channel
