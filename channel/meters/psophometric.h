// The psophometric weighting of telephone circuits (ITU-T O.41): the gain in dB, relative to
// 800 Hz, with which a psophometer weighs noise at each frequency.
#pragma once

namespace mirel::meters {

// The table's values at its frequencies (16.66 Hz to 6 kHz), linearly in dB against the logarithm
// of the frequency between them; below and above the table its end values (a psophometer's
// response keeps falling there, but this channel carries nothing below 16 Hz or above 5 kHz).
double PsophometricWeight_dB(double frequency_Hz);

// The mean weight of white noise in the voice band (300 ... 3400 Hz), in dB: how much lower a
// psophometer reads the channel's noise than its unweighted level (about 2.5 dB).
double WhiteNoiseWeight_dB();

}  // namespace mirel::meters
