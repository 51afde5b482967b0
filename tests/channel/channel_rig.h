// The channel's tests: both modules commanded through the program's own command builders (their
// words decoded as a module decodes them), a connection fed with synthetic signals, and the simple
// analysis that measures what came out.
#pragma once

#include <cstdint>
#include <vector>

#include "commands/channel_settings.h"
#include "commands/module_commands.h"
#include "connection.h"
#include "decoding_sender.h"

namespace mirel::channel::test {

using Signal = std::vector<float>;

// Both modules, commanded like Mirel commands them. Fresh modules have every impairment off,
// 0 dB everywhere and the shortest delay; Vf4 wires them as a four-wire channel without lines.
struct ChannelRig {
  ChannelRig();
  ChannelRecords records;
  DecodingSender sender;
  ModuleCommands commands{records, sender};

  // The VF4 relay codes: lines on neither side.
  void Vf4();
  const emu::ModuleState& State(int channel) { return sender.State(channel); }
  // A connection configured with both states.
  Connection Connect(uint64_t seed = 1);
  // What side `to` hears of `input` sent from the other side (the other input silent).
  Signal Pass(const Signal& input, int from = 0, uint64_t seed = 1);
};

Signal Tone(double frequency_Hz, double level_dBm0, double seconds);
Signal Silence(double seconds);
Signal WhiteNoise(double seconds, double rms, uint64_t seed);
// The part of signal from `from_s` to `to_s`.
Signal Slice(const Signal& signal, double from_s, double to_s);

double LevelDbm0(const Signal& signal);
// The level of the component at frequency_Hz (a sine fitted by least squares), in dBm0.
double ToneLevelDbm0(const Signal& signal, double frequency_Hz);
// Its phase in degrees.
double TonePhaseDegrees(const Signal& signal, double frequency_Hz);
// The frequency of a clean tone, from its zero crossings.
double ToneFrequency(const Signal& signal);
// The lag of `output` behind `input` at which they correlate best, in samples (parabolic fit).
double DelaySamples(const Signal& input, const Signal& output, int maxLag);
// The largest second difference: a click shows as a spike far above that of a smooth signal.
double LargestSecondDifference(const Signal& signal);

}  // namespace mirel::channel::test
