/*
 * Carries out the line, ringing and telephone-station commands of a channel. A setter brings its
 * arguments to values the module can take, by clamping, rounding or a conversion table, stores
 * those in the channel's current record, packs them into 16-bit words and returns what Send
 * reports. The record is written before the frame goes out, so after a failed send it already
 * holds the new values. StorePhoneNumber changes only the record, and SendShutdownCommand only
 * sends. Code that touches the station state or the telephone number holds stationLock, because a
 * watcher thread uses those fields too.
 */
#include <array>
#include <cmath>
#include <mutex>

#include "commands/command_codes.h"
#include "commands/command_rules.h"
#include "commands/line_tables.h"
#include "commands/module_commands.h"

namespace mirel {
namespace {

using namespace parameters;

// Conversion tables, each read in both directions: physical value -> code when sending, code ->
// the value the code really gives when storing.
template <int N>
struct ConversionTable {
  // Entry i here belongs to entry i of code. In the tables below both arrays ascend strictly, so a
  // value has one counterpart in either direction; a new table must keep that.
  std::array<float, N> physical;
  std::array<float, N> code;

  // The result may lie between two codes. Callers make it a whole number before they send it or
  // pass it to ToPhysical, so the stored value matches the code that was sent.
  float ToCode(float value) const {
    return InterpolateTable(value, N, physical.data(), code.data());
  }
  float ToPhysical(float value) const {
    return InterpolateTable(value, N, code.data(), physical.data());
  }
};

constexpr ConversionTable<11> kLineLengthTable = {kLineLengths_km,
                                                  {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10}};
constexpr ConversionTable<6> kRingFrequency_Hz = {{20, 25, 29, 36, 45, 50},
                                                  {50, 67, 80, 100, 130, 146}};
constexpr ConversionTable<4> kRingHarmonicsTable = {kRingHarmonics_percent, {0, 1, 2, 3}};
constexpr ConversionTable<10> kPositiveFeed_V = {{10, 17, 26, 33, 42, 48, 57, 63, 69, 80},
                                                 {27, 49, 78, 101, 130, 150, 179, 199, 218, 254}};
// Voltages and codes are both negative and still ascend. A code goes out in two's complement: -48
// V has code -152, sent as 0xFF68.
constexpr ConversionTable<10> kNegativeFeed_V = {
    {-80, -72, -65, -58, -48, -41, -31, -24, -13, -10},
    {-244, -222, -201, -181, -152, -131, -102, -81, -49, -40}};

constexpr float kLevelScale = 32767.0f;
constexpr float kUnityGain = 16384.0f;                  // output attenuator gain of 0 dB
constexpr uint32_t kUnlimitedAnswerTime_ms = 86400000;  // 24 hours
constexpr int16_t kMaxStationState = 8;
constexpr int16_t kMaxDigitCode = 15;

// Rounds to the nearest whole number, halves away from zero, in extended precision.
int64_t RoundHalfAway(long double value) {
  // The half is added with the sign of the value because Truncate drops the fraction: 2.5 gives 3
  // and -2.5 gives -3.
  return Truncate(value > 0 ? value + 0.5L : value - 0.5L);
}

// One tone as it goes into the frame: the step takes two words, low word first, and the level and
// harmonics one word each.
struct ToneWords {
  uint32_t step;
  uint16_t level;
  uint16_t harmonics;
};

// The frequency, level and harmonic content of one exchange tone.
struct ToneParameters {
  // A Parameter supplies both the command range and the pointer to the record field, so StoreTone
  // can handle the three tones with the same code.
  const Parameter* frequency;
  const Parameter* level;
  const Parameter* harmonics;
};
constexpr ToneParameters kRingBackTone = {&kDial_Hz, &kDial_dBm, &kDial_percent};
constexpr ToneParameters kAnswerTone = {&kStan_Hz, &kStan_dBm, &kStan_percent};
constexpr ToneParameters kBusyTone = {&kBUSY_Hz, &kBUSY_dBm, &kBUSY_percent};

// Clamps and quantises one exchange tone into its three fields of the record and codes it.
ToneWords StoreTone(const ToneParameters& tone, float frequency_Hz, float level_dBm,
                    float harmonics_percent, ChannelSettings& s) {
  float& frequency = s.*tone.frequency->field;
  float& level = s.*tone.level->field;
  float& harmonics = s.*tone.harmonics->field;
  // The fields are references into the record, so these assignments store the values. The words
  // below are computed from the rounded fields, which keeps record and frame in agreement.
  frequency = Quantise(frequency_Hz, *tone.frequency, 5);
  level = Quantise(level_dBm, *tone.level, 3);
  harmonics = Quantise(harmonics_percent, *tone.harmonics, 3);
  return {PhaseStep(frequency), LevelCode(level, 0.0f, kLevelScale, true),
          ScaledWord(harmonics, 1000.0L)};
}

}  // namespace

// Stores and sends the relay word as given, without a range check. The result is 4, the bytes of
// two words, or 0 if the frame did not go out.
int16_t ModuleCommands::SetRelays(int16_t RelayCode, int channel) {
  Current(channel).RelayCode = RelayCode;
  const std::array<uint16_t, 2> words = {Code(CommandCode::SetRelays),
                                         static_cast<uint16_t>(RelayCode)};
  return Send(words, channel);
}

int16_t ModuleCommands::SetHybridCode(int16_t Reflect_Code, int channel) {
  const auto code = static_cast<int16_t>(kReflect_Code.command.Clamp(Reflect_Code));
  Current(channel).Reflect_Code = code;
  const std::array<uint16_t, 2> words = {Code(CommandCode::SetHybridCode),
                                         static_cast<uint16_t>(code)};
  return Send(words, channel);
}

int16_t ModuleCommands::SetStationSignals(float Dial_Hz, float Dial_dBm, float Dial_percent,
                                          float Stan_Hz, float Stan_dBm, float Stan_percent,
                                          float Stan_s, float BUSY_Hz, float BUSY_dBm,
                                          float BUSY_percent, float BUSY_1_s, float BUSY_2_s,
                                          int channel) {
  ChannelSettings& s = Current(channel);
  const ToneWords ringBack = StoreTone(kRingBackTone, Dial_Hz, Dial_dBm, Dial_percent, s);
  const ToneWords answer = StoreTone(kAnswerTone, Stan_Hz, Stan_dBm, Stan_percent, s);
  const ToneWords busy = StoreTone(kBusyTone, BUSY_Hz, BUSY_dBm, BUSY_percent, s);
  s.BUSY_1_s = QuantiseTime(BUSY_1_s, kBUSY_1_s);
  const uint32_t busyBurst = TickCount(s.BUSY_1_s);
  // Needs the rounded BUSY_1_s from above, since a period shorter than its burst is raised to the
  // burst.
  s.BUSY_2_s = QuantisePeriod(BUSY_2_s, kBUSY_2_s, s.BUSY_1_s);
  const uint32_t busyPeriod = TickCount(s.BUSY_2_s);
  s.Stan_s = QuantiseTime(Stan_s, kStan_s);
  bool listenerHasNumber;
  {
    // The number belongs to the other channel and can change on another thread. The lock covers
    // just this read and is released before the frame is built and sent.
    std::lock_guard<std::recursive_mutex> guard(records_.stationLock);
    listenerHasNumber = records_.CurrentSettings[1 - ChannelIndex(channel)].PhoneNumberLength != 0;
  }
  // The answer time alone is counted in milliseconds.
  const uint32_t answerTime_ms = listenerHasNumber
                                     ? static_cast<uint32_t>(Truncate(s.Stan_s * 1000.0L + 0.5L))
                                     : kUnlimitedAnswerTime_ms;
  // The order is fixed by the command: code, three groups of four tone words, then busy burst,
  // busy period and answer time as low and high word, 19 words in all.
  const std::array<uint16_t, 19> words = {Code(CommandCode::SetStationSignals),
                                          LowWord(ringBack.step),
                                          HighWord(ringBack.step),
                                          ringBack.level,
                                          ringBack.harmonics,
                                          LowWord(answer.step),
                                          HighWord(answer.step),
                                          answer.level,
                                          answer.harmonics,
                                          LowWord(busy.step),
                                          HighWord(busy.step),
                                          busy.level,
                                          busy.harmonics,
                                          LowWord(busyBurst),
                                          HighWord(busyBurst),
                                          LowWord(busyPeriod),
                                          HighWord(busyPeriod),
                                          LowWord(answerTime_ms),
                                          HighWord(answerTime_ms)};
  return Send(words, channel);
}

int16_t ModuleCommands::SetOutAttenuator(float OutAttValue_dB, int channel) {
  ChannelSettings& s = Current(channel);
  s.OutAttValue_dB = Quantise(OutAttValue_dB, kOutAttValue_dB, 3);
  const std::array<uint16_t, 2> words = {Code(CommandCode::SetOutAttenuator),
                                         LevelCode(-s.OutAttValue_dB, 0.0f, kUnityGain, true)};
  return Send(words, channel);
}

int16_t ModuleCommands::SetLineLength(float Line_km, int channel) {
  // No rounding term: a length between two table points falls to the lower one.
  const auto code = static_cast<int16_t>(Truncate(kLineLengthTable.ToCode(Line_km)));
  // Stores the length that the whole code stands for, not the one requested: 3 km lies between
  // codes 3 and 4, is sent as 3 and recorded as 2 km.
  Current(channel).Line_km = kLineLengthTable.ToPhysical(code);
  const std::array<uint16_t, 2> words = {Code(CommandCode::SetLineLength),
                                         static_cast<uint16_t>(code)};
  return Send(words, channel);
}

int16_t ModuleCommands::SetStationState(int16_t StationState, int channel) {
  // A state outside the range returns 0 with the record untouched and nothing sent.
  if (StationState < kStationOff || StationState > kMaxStationState) return 0;
  // Held until Send returns, so two threads cannot store their states in one order and send them
  // in the other.
  std::lock_guard<std::recursive_mutex> guard(records_.stationLock);
  Current(channel).StationState = StationState;
  const std::array<uint16_t, 2> words = {Code(CommandCode::SetStationState),
                                         static_cast<uint16_t>(StationState)};
  return Send(words, channel);
}

int16_t ModuleCommands::SetRingAndFeed(float Ring_Hz, float Ring_percent, float Ring_1_s,
                                       float Ring_2_s, float DC_V, int16_t DC_V_invert,
                                       int channel) {
  ChannelSettings& s = Current(channel);
  // The request is rounded to whole hertz, then to a whole code, and the record gets the frequency
  // that code gives: 25.3 Hz becomes 25, code 67, and is stored as 25 Hz.
  const auto wholeHz = static_cast<float>(Truncate(Ring_Hz + 0.5L));
  const auto frequencyCode =
      static_cast<int16_t>(Truncate(kRingFrequency_Hz.ToCode(wholeHz) + 0.5L));
  s.Ring_Hz = static_cast<float>(Truncate(kRingFrequency_Hz.ToPhysical(frequencyCode) + 0.5L));
  s.DC_V_invert = DC_V_invert;
  // The codes are the positions 0 to 3 in the list, so a whole code converts back to a listed
  // content: 3 percent is code 1 and is stored as 3.
  const auto harmonicsCode =
      static_cast<int16_t>(Truncate(kRingHarmonicsTable.ToCode(Ring_percent) + 0.5L));
  s.Ring_percent = kRingHarmonicsTable.ToPhysical(harmonicsCode);
  s.Ring_1_s = QuantiseTime(Ring_1_s, kRing_1_s);
  const uint32_t burst = TickCount(s.Ring_1_s);
  s.Ring_2_s = QuantisePeriod(Ring_2_s, kRing_2_s, s.Ring_1_s);
  const uint32_t period = TickCount(s.Ring_2_s);

  // Positive and negative feed have their own tables; 0 V switches the feed off.
  float volts = DC_V;
  int16_t voltageCode = 0;
  if (volts > 0.0f) {
    // 48.2 V is rounded to 48, which is code 150 and is recorded as 48 V.
    volts = static_cast<float>(Truncate(volts + 0.5L));
    voltageCode = static_cast<int16_t>(Truncate(kPositiveFeed_V.ToCode(volts) + 0.5L));
    s.DC_V = static_cast<float>(Truncate(kPositiveFeed_V.ToPhysical(voltageCode) + 0.5L));
  }
  // Must follow the positive branch as a test of its own, not as an else: 0.3 V is rounded to 0
  // there, and this block then replaces the code and the stored voltage with off. A NaN fails both
  // sign comparisons and so has to be tested for by name.
  if (volts == 0.0f || std::isnan(volts)) {  // a value that is no number switches it off too
    voltageCode = 0;
    s.DC_V = 0.0f;
  }
  if (volts < 0.0f) {
    // Subtracts the half, since Truncate cuts toward zero: -48.3 V becomes -48, code -152, and is
    // recorded as -48 V.
    volts = static_cast<float>(Truncate(volts - 0.5L));
    voltageCode = static_cast<int16_t>(Truncate(kNegativeFeed_V.ToCode(volts) - 0.5L));
    s.DC_V = static_cast<float>(Truncate(kNegativeFeed_V.ToPhysical(voltageCode) - 0.5L));
  }

  const std::array<uint16_t, 9> words = {Code(CommandCode::SetRingAndFeed),
                                         static_cast<uint16_t>(frequencyCode),
                                         static_cast<uint16_t>(DC_V_invert),
                                         static_cast<uint16_t>(harmonicsCode),
                                         LowWord(burst),
                                         HighWord(burst),
                                         LowWord(period),
                                         HighWord(period),
                                         static_cast<uint16_t>(voltageCode)};
  return Send(words, channel);
}

int16_t ModuleCommands::SetInAttenuator(float InAttValue_dB, int channel) {
  // Steps of 1.5 dB around 12 dB.
  const float dB = kInAttValue_dB.command.Clamp(InAttValue_dB);
  // The same as (12 - dB) / 1.5. For 10 dB this is 1.33, so n is 1 and the record gets 10.5 dB.
  // Attenuations above 12 dB give a negative n, sent in two's complement.
  const auto steps = static_cast<float>((12.0L - dB) * 2.0L / 3.0L);
  const auto n = static_cast<int16_t>(RoundHalfAway(steps));
  Current(channel).InAttValue_dB = static_cast<float>(12.0 - 1.5 * n);
  const std::array<uint16_t, 2> words = {Code(CommandCode::SetInAttenuator),
                                         static_cast<uint16_t>(n)};
  return Send(words, channel);
}

// Keeps the number in the record and sends no frame. Returns 1 when the whole number was accepted,
// otherwise 0. If the module is absent, the number stored before stays as it was.
int16_t ModuleCommands::StorePhoneNumber(const int16_t* digits, int16_t count, int channel) {
  if (!sender_.IsModulePresent(ChannelIndex(channel))) return 0;
  std::lock_guard<std::recursive_mutex> guard(records_.stationLock);
  ChannelSettings& s = Current(channel);
  int16_t result = 0;
  // A count of 0 is valid and clears the number with result 1, and digits is then not read. A
  // count outside 0 to 30 skips the copy and leaves result at 0.
  if (count >= 0 && count <= kPhoneNumberCapacity) {
    s.PhoneNumberLength = count;
    result = 1;
    for (int i = 0; i < count; ++i) {
      if (digits[i] >= 0 && digits[i] <= kMaxDigitCode) {
        s.PhoneNumber[i] = digits[i];
      } else {
        // The loop goes on after a bad code, so some entries may already be overwritten. The zero
        // length set below takes them out of use, and no partly stored number remains valid.
        result = 0;
      }
    }
  }
  if (result == 0) s.PhoneNumberLength = 0;
  return result;
}

// The frame is the code word alone, and the record is left as it is.
int16_t ModuleCommands::SendShutdownCommand(int channel) {
  const std::array<uint16_t, 1> words = {Code(CommandCode::Shutdown)};
  return Send(words, channel);
}

}  // namespace mirel
