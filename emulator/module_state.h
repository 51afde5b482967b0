// What a Pelta module holds after the commands it took: every command decoded back to the physical
// values it sets, and the raw words besides.
//
// Decoding is the inverse of the program's coding: levels from gain words, times from 0.1-ms
// ticks, frequencies from 32-bit phase steps of a 10 kHz accumulator, codes through the module's
// conversion tables. Values come out in double precision; where the wire word cannot stand for a
// finite value (a gain word of 0, a zero period) the value is an infinity or NaN and prints as
// null in the JSON form.
//
// The module side states the command codes and tables on its own, not through the program's
// headers: a wrong code or table in the program then shows as a decoding mismatch in the tests.
//
// Thread safety: plain data and pure functions; the owner (PeltaModule) guards its instance.
#pragma once

#include <array>
#include <bitset>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace mirel::emu {

enum class CommandCode : uint16_t {
  Harmonic = 1,
  Noise = 2,
  Pulse = 3,
  Attenuation = 4,
  FrequencyOffset = 5,
  Jitter = 6,
  PhaseHits = 7,
  NonLinearity = 8,
  ReReception = 9,
  Delay = 10,
  Shutdown = 11,
  HarmonicOff = 14,
  NoiseOff = 15,
  PulseOff = 16,
  Relays = 17,
  Hybrid = 18,
  StationSignals = 19,
  OutAttenuator = 20,
  LineLength = 21,
  StationState = 22,
  RingAndFeed = 23,
  InAttenuator = 24,
  FirBlock = 26,
};

// Taps of the re-reception filter that command 26 loads, indexed in the order they are sent.
inline constexpr int kFirTapCount = 510;

// Member names follow the program's settings record, so that a test can compare the two by name.
struct HarmonicState {
  double Harm_1_dBm = 0;  // burst level
  double Harm_2_dBm = 0;  // normal level
  double Harm_1_s = 0;    // burst duration
  double Harm_2_s = 0;    // burst period
  double Harm_Hz = 0;
};

struct NoiseState {
  double Noise_1_dBm = 0;
  double Noise_2_dBm = 0;
  double Noise_1_s = 0;
  double Noise_2_s = 0;
};

struct PulseState {
  double Pulse_1_dBm = 0;
  double Pulse_2_dBm = 0;
  double Pulse_1_s = 0;
  double Pulse_2_s = 0;
  double PulsePeriod_s = 0;  // repetition period
  double Pulse_Hz = 0;       // 1 / period
};

struct AttenuationState {
  double AttValue_dB = 0;
  double AttHit_dB = 0;
  double AttHit_1_s = 0;
  double AttHit_2_s = 0;
  double AttLinLim_dB = 0;       // from the upper drift bound
  double AttLinLimLower_dB = 0;  // the same limit, from the lower drift bound
  double AttLinMinusStep_s = 0;
  double AttLinPlusStep_s = 0;
  double AttLinMinus_dB_s = 0;  // achieved rate: step gain over step time
  double AttLinPlus_dB_s = 0;
};

struct FrequencyOffsetState {
  double dF_Hz = 0;  // the word holds the shift by -dF_Hz
};

struct JitterState {
  double Jitter_degree = 0;
  double Jitter_Hz = 0;
};

struct PhaseHitsState {
  double PhHit_degree = 0;  // the word holds the offset by -PhHit_degree
  double PhHit_s = 0;
};

struct NonLinearityState {
  double NonLin_percent = 0;
};

struct ReReceptionState {
  int halfSections = 0;
  double FormFiltr_N = 0;
};

struct FirState {
  std::array<int16_t, kFirTapCount> taps{};
  std::bitset<kFirTapCount> loaded;
  int blocks = 0;  // blocks taken
  // The taps are the re-reception filter in force: a block came after the last section count
  // (command 9), which replaces them.
  bool inForce = false;
};

struct DelayState {
  double SimDelay_s = 0;
};

struct StationSignalsState {
  double Dial_Hz = 0;
  double Dial_dBm = 0;
  double Dial_percent = 0;
  double Stan_Hz = 0;
  double Stan_dBm = 0;
  double Stan_percent = 0;
  double BUSY_Hz = 0;
  double BUSY_dBm = 0;
  double BUSY_percent = 0;
  double BUSY_1_s = 0;
  double BUSY_2_s = 0;
  uint32_t StanTime_ms = 0;  // the answer-tone time; 86400000 when the listener has no number
  double Stan_s = 0;
};

struct OutAttenuatorState {
  uint16_t gain = 0;  // 16384 = 0 dB
  double OutAttValue_dB = 0;
};

struct LineLengthState {
  int16_t code = 0;
  double Line_km = 0;
};

struct RingAndFeedState {
  int16_t frequencyCode = 0;
  double Ring_Hz = 0;
  int16_t DC_V_invert = 0;
  int16_t harmonicCode = 0;
  double Ring_percent = 0;
  double Ring_1_s = 0;
  double Ring_2_s = 0;
  int16_t voltageCode = 0;
  double DC_V = 0;
};

struct InAttenuatorState {
  int16_t step = 0;  // n, 1.5 dB each below 12 dB
  double InAttValue_dB = 0;
};

// A group stays empty until its command was taken once.
struct ModuleState {
  uint32_t bitRate = 9600;  // the module's side of the line
  bool linkOpen = false;    // a link check was taken and no escape Z since
  bool idle = false;        // the shut-down command was taken and no link check since

  std::optional<HarmonicState> harmonic;
  std::optional<int16_t> Harm_Flag;
  std::optional<NoiseState> noise;
  std::optional<int16_t> Noise_Flag;
  std::optional<PulseState> pulse;
  std::optional<int16_t> Pulse_Flag;
  std::optional<AttenuationState> attenuation;
  std::optional<FrequencyOffsetState> frequencyOffset;
  std::optional<JitterState> jitter;
  std::optional<PhaseHitsState> phaseHits;
  std::optional<NonLinearityState> nonLinearity;
  std::optional<ReReceptionState> reReception;
  std::optional<FirState> fir;
  std::optional<DelayState> delay;
  std::optional<int16_t> RelayCode;
  std::optional<int16_t> Reflect_Code;
  std::optional<StationSignalsState> stationSignals;
  std::optional<OutAttenuatorState> outAttenuator;
  std::optional<LineLengthState> lineLength;
  std::optional<int16_t> StationState;
  std::optional<RingAndFeedState> ringAndFeed;
  std::optional<InAttenuatorState> inAttenuator;
  int shutdowns = 0;  // shut-down commands taken

  // The words of the last command taken for each code (command 26: its last block).
  std::map<int, std::vector<uint16_t>> rawWords;
};

enum class CommandStatus {
  Ok,
  WrongLength,  // the byte count does not fit the code (or the frame is too short for a code)
  UnknownCode,
  BadTapBlock,  // command 26 whose indices do not match its taps or leave the filter
};

// One received command frame, as the module understood it.
struct CommandRecord {
  int code = -1;  // word 0; -1 when the payload is shorter than one word
  CommandStatus status = CommandStatus::WrongLength;
  size_t byteCount = 0;
  std::vector<uint16_t> words;  // the payload as little-endian words (an odd last byte left out)
};

// Decodes one command frame's payload. Only a command with status Ok changes state.
CommandRecord DecodeCommand(const std::vector<uint8_t>& payload, ModuleState& state);

// "harmonic", "noise", ... for a known code; "unknown" otherwise.
std::string_view CommandName(int code);
std::string_view CommandStatusName(CommandStatus status);

// The state as one JSON object with a fixed key order.
std::string StateJson(const ModuleState& state);

}  // namespace mirel::emu
