// What the emulated exchange puts on one subscriber's line in the switched-network mode: the
// tones that subscriber hears and the ringing of its line, as the station states call for them.
//
// Subscriber X hears the tones of the other module Y (the program tells module Y what to give X),
// by Y's station state:
// - 3: the station answer tone (Stan_*), for StanTime_ms after the state began;
// - 4: the ring-back tone (Dial_*), in the rhythm of Y's ringing (Ring_1_s every Ring_2_s);
// - 6 and 8: the busy tone (BUSY_*), BUSY_1_s every BUSY_2_s;
// - any other state: no tone.
// X's line rings while X's own state is 4: a sine of Ring_Hz with its third harmonic at
// Ring_percent, Ring_1_s every Ring_2_s, at a peak of 0.8 of full scale (+1.2 dBm0: the audio
// streams cannot carry the ringing's real voltage). The DC feed is not carried by the streams.
// A tone's harmonic content (Dial_percent ...) is its second and third harmonics, each at
// percent / sqrt(2) of the fundamental, so that the distortion factor is the percent; its level
// is that of the fundamental. Every cadence starts on its "on" part when the state begins.
// Tones and ringing rise and fall over 10 ms, so that neither a cadence nor a state change clicks.
//
// Thread safety: one thread per object.
#pragma once

#include <cstdint>
#include <optional>

#include "module_state.h"
#include "signal_tools.h"

namespace mirel::channel {

class ExchangeTones {
 public:
  // own: the module of the subscriber who hears; other: the module that gives the tones.
  void Configure(const emu::ModuleState& own, const emu::ModuleState& other);
  // Adds count samples of tones and ringing.
  void Add(float* samples, int count);

 private:
  struct Tone {
    uint32_t step = 0;
    float fundamental = 0, second = 0, third = 0;  // peaks
    uint32_t phase = 0;
    Ramp envelope{0};
    float Next();
  };
  void SetTone(Tone& tone, double frequency_Hz, double level_dBm, double percent);

  Tone tone_;
  Tone ringing_;
  std::optional<int16_t> otherState_, ownState_;
  BurstTimer toneCadence_;  // no period: continuous
  uint64_t toneLimit_ = 0;  // samples the tone may last; 0: no limit
  uint64_t toneAge_ = 0;
  bool toneOn_ = false;
  BurstTimer ringCadence_;
  bool ringOn_ = false;
};

}  // namespace mirel::channel
