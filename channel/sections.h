// The re-reception filter of a module: the taps in force as the module state holds them, at
// 10 000 samples/s with t = 0 at tap kSectionOrigin (the 2 ms of run-up of the synthesis).
//
// - Taps loaded by command 26 (the last re-reception command): tap n is the word sent as number
//   509 - n (the program sends the last tap first), read as a signed fraction of 32768.
// - A section count (command 9) of N = halfSections / 2 > 0: N standard sections, synthesised as
//   the program synthesises characteristic files. One standard section is an analogue model of a
//   pair of FDM channel translating equipment: a 2nd-order Butterworth high-pass at 200 Hz and a
//   6th-order Butterworth low-pass at 3900 Hz. Attenuation and group delay add up over the
//   sections; four of them give 3.1 dB at 300 Hz and at 3400 Hz, and group delay 2.3 ms above
//   that at 1850 Hz at 300 Hz, close to the demo's four-section files (sip4). The synthesis
//   smooths the high-pass's knee as it smooths a file's: four sections' taps give 3.6 dB at
//   300 Hz, 0.13 dB more than the model at 400 Hz and within 0.08 dB of it from 500 Hz up.
// - No sections (N = 0 or never commanded): a unit tap at t = 0, so that switching sections on or
//   off keeps the origin in place.
//
// Thread safety: pure functions.
#pragma once

#include <vector>

#include "module_state.h"

namespace mirel::channel {

inline constexpr int kSectionOrigin = 20;

std::vector<float> ReReceptionTaps(const emu::ModuleState& state);

// Attenuation in dB and group delay in ms of `sections` standard sections at frequency_Hz.
struct SectionResponse {
  double attenuation_dB;
  double groupDelay_ms;
};
SectionResponse StandardSections(double sections, double frequency_Hz);

}  // namespace mirel::channel
