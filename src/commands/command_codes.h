// Code words of the module commands: word 0 of every command frame.
#pragma once

#include <cstdint>

namespace mirel {

enum class CommandCode : uint16_t {
  SetHarmonic = 1,
  SetNoise = 2,
  SetPulse = 3,
  SetAttenuation = 4,
  SetFrequencyOffset = 5,
  SetJitter = 6,
  SetPhaseHits = 7,
  SetNonLinearity = 8,
  SetSectionCount = 9,  // built-in re-reception sections
  SetDelay = 10,
  Shutdown = 11,
  SetHarmonicOff = 14,
  SetNoiseOff = 15,
  SetPulseOff = 16,
  SetRelays = 17,
  SetHybridCode = 18,
  SetStationSignals = 19,
  SetOutAttenuator = 20,
  SetLineLength = 21,
  SetStationState = 22,
  SetRingAndFeed = 23,
  SetInAttenuator = 24,
  LoadImpulseResponse = 26,  // one block of the re-reception impulse response
};

constexpr uint16_t Code(CommandCode code) { return static_cast<uint16_t>(code); }

}  // namespace mirel
