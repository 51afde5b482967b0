// Command frames decoded back to the physical values they set.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <ostream>
#include <string>
#include <vector>

#include "module_state.h"
#include "support/module_wire.h"

namespace mirel::emu {
namespace {

using Words = std::vector<uint16_t>;

constexpr uint16_t Low(uint32_t value) { return static_cast<uint16_t>(value & 0xFFFF); }
constexpr uint16_t High(uint32_t value) { return static_cast<uint16_t>(value >> 16); }
constexpr uint16_t Word(int16_t value) { return static_cast<uint16_t>(value); }

ModuleState Decoded(const Words& words) {
  ModuleState state;
  const CommandRecord record = DecodeCommand(test::Payload(words), state);
  EXPECT_EQ(record.status, CommandStatus::Ok) << CommandStatusName(record.status);
  return state;
}

struct ValueCase {
  const char* name;
  Words words;
  double (*value)(const ModuleState&);
  double expected;
  double tolerance;  // the quantisation of the word
};

void PrintTo(const ValueCase& c, std::ostream* os) { *os << c.name; }

class DecodeValueTest : public ::testing::TestWithParam<ValueCase> {};

TEST_P(DecodeValueTest, GivesThePhysicalValue) {
  const ValueCase& c = GetParam();
  const ModuleState state = Decoded(c.words);
  EXPECT_NEAR(c.value(state), c.expected, c.tolerance);
  EXPECT_EQ(state.rawWords.at(c.words[0]), c.words);
}

// Harmonic: burst level, normal level, burst ticks, period ticks, phase step of the frequency.
const Words kHarmonic = {1,
                         32767,
                         33,
                         Low(999990000),
                         High(999990000),
                         Low(2147500000),
                         High(2147500000),
                         Low(429496730),
                         High(429496730)};
const Words kNoise = {2, 10362, 328, Low(50000), High(50000), Low(100000), High(100000)};
const Words kNoiseLow = {2, 31, 10, 0, 0, 0, 0};
const Words kPulse = {3, 32767, 164, Low(3500), High(3500), Low(5000), High(5000), 10, 0};
const Words kPulseSlow = {3, 1, 1, 0, 0, 0, 0, Low(2147489520), High(2147489520)};
// Attenuation -6 dB, no hit, drift limit 12 dB, 1 dB/s up and down.
const Words kAttenuation = {4, 32690, 16384, 10, 0, 20, 0, 2058, 32613, 201, 0, 201, 0, 8211, 8173};
// 60 dB, a 60 dB hit, drift at 2000 dB/s down and none up.
const Words kAttenuationExtreme = {4, 16, 16, 0, 0, 0, 0, 8192, 8192, 1, 0, 100, 0, 8383, 8192};
const Words kStationSignals = {19,         Low(429496730), High(429496730), 32767,
                               5000,       Low(214748365), High(214748365), 33,
                               0,          Low(17179869),  High(17179869),  10362,
                               100,        Low(3500),      High(3500),      Low(5000),
                               High(5000), Low(10000),     High(10000)};
const Words kRingAndFeed = {23, 67, 1, 1, Low(10000), High(10000), Low(40000), High(40000), 150};

INSTANTIATE_TEST_SUITE_P(
    Commands, DecodeValueTest,
    ::testing::Values(
        ValueCase{"HarmonicBurstLevel0dBm", kHarmonic,
                  [](const ModuleState& s) { return s.harmonic->Harm_1_dBm; }, 0, 1e-4},
        ValueCase{"HarmonicNormalLevelMinus60", kHarmonic,
                  [](const ModuleState& s) { return s.harmonic->Harm_2_dBm; }, -60, 0.1},
        ValueCase{"HarmonicBurst", kHarmonic,
                  [](const ModuleState& s) { return s.harmonic->Harm_1_s; }, 99999, 1e-9},
        ValueCase{"HarmonicPeriod", kHarmonic,
                  [](const ModuleState& s) { return s.harmonic->Harm_2_s; }, 214750, 1e-9},
        ValueCase{"HarmonicFrequency", kHarmonic,
                  [](const ModuleState& s) { return s.harmonic->Harm_Hz; }, 1000, 1e-5},
        ValueCase{"NoiseMinus10", kNoise, [](const ModuleState& s) { return s.noise->Noise_1_dBm; },
                  -10, 0.01},
        ValueCase{"NoiseMinus40", kNoise, [](const ModuleState& s) { return s.noise->Noise_2_dBm; },
                  -40, 0.05},
        ValueCase{"NoiseMinus60", kNoiseLow,
                  [](const ModuleState& s) { return s.noise->Noise_1_dBm; }, -60, 0.15},
        ValueCase{"NoiseMinus67", kNoiseLow,
                  [](const ModuleState& s) { return s.noise->Noise_2_dBm; }, -67, 0.25},
        ValueCase{"NoiseFullScale",
                  {2, 32767, 0, 0, 0, 0, 0},
                  [](const ModuleState& s) { return s.noise->Noise_1_dBm; },
                  0,
                  1e-4},
        ValueCase{"NoiseZeroWordIsTheFloor",
                  {2, 32767, 0, 0, 0, 0, 0},
                  [](const ModuleState& s) { return s.noise->Noise_2_dBm; },
                  -70,
                  1e-9},
        ValueCase{"NoiseTimes", kNoise, [](const ModuleState& s) { return s.noise->Noise_2_s; }, 10,
                  1e-9},
        ValueCase{"PulseLevelAtReference", kPulse,
                  [](const ModuleState& s) { return s.pulse->Pulse_1_dBm; }, 6, 1e-4},
        ValueCase{"PulseLevelMinus40", kPulse,
                  [](const ModuleState& s) { return s.pulse->Pulse_2_dBm; }, -40, 0.06},
        ValueCase{"PulseBurst", kPulse, [](const ModuleState& s) { return s.pulse->Pulse_1_s; },
                  0.35, 1e-9},
        ValueCase{"PulseRate", kPulse, [](const ModuleState& s) { return s.pulse->Pulse_Hz; }, 1000,
                  1e-9},
        ValueCase{"PulseSlowestRate", kPulseSlow,
                  [](const ModuleState& s) { return s.pulse->Pulse_Hz; }, 4.6566e-6, 1e-10},
        ValueCase{"Attenuation", kAttenuation,
                  [](const ModuleState& s) { return s.attenuation->AttValue_dB; }, -6, 0.01},
        ValueCase{"NoHit", kAttenuation,
                  [](const ModuleState& s) { return s.attenuation->AttHit_dB; }, 0, 1e-12},
        ValueCase{"HitDuration", kAttenuation,
                  [](const ModuleState& s) { return s.attenuation->AttHit_1_s; }, 0.001, 1e-12},
        ValueCase{"HitPeriod", kAttenuation,
                  [](const ModuleState& s) { return s.attenuation->AttHit_2_s; }, 0.002, 1e-12},
        ValueCase{"DriftLimitUpper", kAttenuation,
                  [](const ModuleState& s) { return s.attenuation->AttLinLim_dB; }, 12, 0.01},
        ValueCase{"DriftLimitLower", kAttenuation,
                  [](const ModuleState& s) { return s.attenuation->AttLinLimLower_dB; }, 12, 0.01},
        ValueCase{"DownwardStep", kAttenuation,
                  [](const ModuleState& s) { return s.attenuation->AttLinMinusStep_s; }, 0.0201,
                  1e-12},
        ValueCase{"DownwardRate", kAttenuation,
                  [](const ModuleState& s) { return s.attenuation->AttLinMinus_dB_s; }, 1, 0.01},
        ValueCase{"UpwardRate", kAttenuation,
                  [](const ModuleState& s) { return s.attenuation->AttLinPlus_dB_s; }, 1, 0.01},
        ValueCase{"Attenuation60", kAttenuationExtreme,
                  [](const ModuleState& s) { return s.attenuation->AttValue_dB; }, 60, 0.25},
        ValueCase{"Hit60", kAttenuationExtreme,
                  [](const ModuleState& s) { return s.attenuation->AttHit_dB; }, 60, 0.25},
        ValueCase{"FastestDownwardRate", kAttenuationExtreme,
                  [](const ModuleState& s) { return s.attenuation->AttLinMinus_dB_s; }, 2000, 3},
        ValueCase{"NoUpwardDrift", kAttenuationExtreme,
                  [](const ModuleState& s) { return s.attenuation->AttLinPlus_dB_s; }, 0, 1e-12},
        ValueCase{"OffsetPlus100",
                  {5, Low(0xFD70A3D7), High(0xFD70A3D7)},
                  [](const ModuleState& s) { return s.frequencyOffset->dF_Hz; },
                  100,
                  1e-5},
        ValueCase{"OffsetMinus100",
                  {5, Low(0x028F5C29), High(0x028F5C29)},
                  [](const ModuleState& s) { return s.frequencyOffset->dF_Hz; },
                  -100,
                  1e-5},
        ValueCase{"OffsetZero",
                  {5, 0, 0},
                  [](const ModuleState& s) { return s.frequencyOffset->dF_Hz; },
                  0,
                  1e-12},
        ValueCase{"JitterAmplitude",
                  {6, 4096, Low(128849019), High(128849019)},
                  [](const ModuleState& s) { return s.jitter->Jitter_degree; },
                  45,
                  1e-12},
        ValueCase{"JitterFrequency",
                  {6, 4096, Low(128849019), High(128849019)},
                  [](const ModuleState& s) { return s.jitter->Jitter_Hz; },
                  300,
                  1e-5},
        ValueCase{"PhaseHitPlus45",
                  {7, Low(0xE0000000), High(0xE0000000), 0, 0},
                  [](const ModuleState& s) { return s.phaseHits->PhHit_degree; },
                  45,
                  1e-9},
        ValueCase{"PhaseHitMinus45",
                  {7, Low(0x20000000), High(0x20000000), 0, 0},
                  [](const ModuleState& s) { return s.phaseHits->PhHit_degree; },
                  -45,
                  1e-9},
        ValueCase{"PhaseHitZero",
                  {7, 0, 0, 0, 0},
                  [](const ModuleState& s) { return s.phaseHits->PhHit_degree; },
                  0,
                  1e-12},
        ValueCase{"PhaseHitInterval",
                  {7, 0, 0, Low(999990000), High(999990000)},
                  [](const ModuleState& s) { return s.phaseHits->PhHit_s; },
                  99999,
                  1e-9},
        ValueCase{"NonLinearity",
                  {8, 5000},
                  [](const ModuleState& s) { return s.nonLinearity->NonLin_percent; },
                  5,
                  1e-12},
        ValueCase{"HalfSections",
                  {9, 5},
                  [](const ModuleState& s) { return s.reReception->FormFiltr_N; },
                  2.5,
                  1e-12},
        ValueCase{"TwelveSections",
                  {9, 24},
                  [](const ModuleState& s) { return s.reReception->FormFiltr_N; },
                  12,
                  1e-12},
        ValueCase{"ShortestDelay",
                  {10, 6},
                  [](const ModuleState& s) { return s.delay->SimDelay_s; },
                  0.016,
                  1e-12},
        ValueCase{"LongestDelay",
                  {10, 9996},
                  [](const ModuleState& s) { return s.delay->SimDelay_s; },
                  1.015,
                  1e-12},
        ValueCase{"HarmonicOff",
                  {14, 1},
                  [](const ModuleState& s) { return static_cast<double>(*s.Harm_Flag); },
                  1,
                  0},
        ValueCase{"NoiseOn",
                  {15, 0},
                  [](const ModuleState& s) { return static_cast<double>(*s.Noise_Flag); },
                  0,
                  0},
        ValueCase{"PulseOff",
                  {16, 1},
                  [](const ModuleState& s) { return static_cast<double>(*s.Pulse_Flag); },
                  1,
                  0},
        ValueCase{"Relays",
                  {17, 0x78},
                  [](const ModuleState& s) { return static_cast<double>(*s.RelayCode); },
                  120,
                  0},
        ValueCase{"Hybrid",
                  {18, 127},
                  [](const ModuleState& s) { return static_cast<double>(*s.Reflect_Code); },
                  127,
                  0},
        ValueCase{"RingBackFrequency", kStationSignals,
                  [](const ModuleState& s) { return s.stationSignals->Dial_Hz; }, 1000, 1e-5},
        ValueCase{"RingBackLevel", kStationSignals,
                  [](const ModuleState& s) { return s.stationSignals->Dial_dBm; }, 0, 1e-4},
        ValueCase{"RingBackHarmonics", kStationSignals,
                  [](const ModuleState& s) { return s.stationSignals->Dial_percent; }, 5, 1e-12},
        ValueCase{"AnswerToneFrequency", kStationSignals,
                  [](const ModuleState& s) { return s.stationSignals->Stan_Hz; }, 500, 1e-4},
        ValueCase{"AnswerToneLevel", kStationSignals,
                  [](const ModuleState& s) { return s.stationSignals->Stan_dBm; }, -60, 0.1},
        ValueCase{"BusyFrequency", kStationSignals,
                  [](const ModuleState& s) { return s.stationSignals->BUSY_Hz; }, 40, 1e-4},
        ValueCase{"BusyLevel", kStationSignals,
                  [](const ModuleState& s) { return s.stationSignals->BUSY_dBm; }, -10, 0.01},
        ValueCase{"BusyHarmonics", kStationSignals,
                  [](const ModuleState& s) { return s.stationSignals->BUSY_percent; }, 0.1, 1e-12},
        ValueCase{"BusyBurst", kStationSignals,
                  [](const ModuleState& s) { return s.stationSignals->BUSY_1_s; }, 0.35, 1e-12},
        ValueCase{"BusyPeriod", kStationSignals,
                  [](const ModuleState& s) { return s.stationSignals->BUSY_2_s; }, 0.5, 1e-12},
        ValueCase{"AnswerTime", kStationSignals,
                  [](const ModuleState& s) { return s.stationSignals->Stan_s; }, 10, 1e-12},
        ValueCase{
            "UnlimitedAnswerTime",
            {19, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, Low(86400000), High(86400000)},
            [](const ModuleState& s) { return static_cast<double>(s.stationSignals->StanTime_ms); },
            86400000,
            0},
        ValueCase{"OutAttenuator0dB",
                  {20, 16384},
                  [](const ModuleState& s) { return s.outAttenuator->OutAttValue_dB; },
                  0,
                  1e-12},
        ValueCase{"OutAttenuatorGain",
                  {20, 32690},
                  [](const ModuleState& s) { return s.outAttenuator->OutAttValue_dB; },
                  -6,
                  0.01},
        ValueCase{"OutAttenuator60dB",
                  {20, 16},
                  [](const ModuleState& s) { return s.outAttenuator->OutAttValue_dB; },
                  60,
                  0.25},
        ValueCase{"LineLongest",
                  {21, 10},
                  [](const ModuleState& s) { return s.lineLength->Line_km; },
                  16,
                  1e-12},
        ValueCase{"LineTwoKm",
                  {21, 3},
                  [](const ModuleState& s) { return s.lineLength->Line_km; },
                  2,
                  1e-12},
        ValueCase{"LineOff",
                  {21, 0},
                  [](const ModuleState& s) { return s.lineLength->Line_km; },
                  0,
                  1e-12},
        ValueCase{"LineBeyondTheTable",
                  {21, 40},
                  [](const ModuleState& s) { return s.lineLength->Line_km; },
                  16,
                  1e-12},
        ValueCase{"StationState",
                  {22, 5},
                  [](const ModuleState& s) { return static_cast<double>(*s.StationState); },
                  5,
                  0},
        ValueCase{"RingFrequency25", kRingAndFeed,
                  [](const ModuleState& s) { return s.ringAndFeed->Ring_Hz; }, 25, 1e-12},
        ValueCase{"RingFrequency50",
                  {23, 146, 0, 0, 0, 0, 0, 0, 0},
                  [](const ModuleState& s) { return s.ringAndFeed->Ring_Hz; },
                  50,
                  1e-12},
        ValueCase{
            "RingInverted", kRingAndFeed,
            [](const ModuleState& s) { return static_cast<double>(s.ringAndFeed->DC_V_invert); }, 1,
            0},
        ValueCase{"RingHarmonics", kRingAndFeed,
                  [](const ModuleState& s) { return s.ringAndFeed->Ring_percent; }, 3, 1e-12},
        ValueCase{"RingBurst", kRingAndFeed,
                  [](const ModuleState& s) { return s.ringAndFeed->Ring_1_s; }, 1, 1e-12},
        ValueCase{"RingPeriod", kRingAndFeed,
                  [](const ModuleState& s) { return s.ringAndFeed->Ring_2_s; }, 4, 1e-12},
        ValueCase{"FeedPositive48", kRingAndFeed,
                  [](const ModuleState& s) { return s.ringAndFeed->DC_V; }, 48, 1e-12},
        ValueCase{"FeedNegative48",
                  {23, 67, 0, 1, 0, 0, 0, 0, Word(-152)},
                  [](const ModuleState& s) { return s.ringAndFeed->DC_V; },
                  -48,
                  1e-12},
        ValueCase{"FeedNegative80",
                  {23, 67, 0, 1, 0, 0, 0, 0, Word(-244)},
                  [](const ModuleState& s) { return s.ringAndFeed->DC_V; },
                  -80,
                  1e-12},
        ValueCase{"FeedOff",
                  {23, 67, 0, 1, 0, 0, 0, 0, 0},
                  [](const ModuleState& s) { return s.ringAndFeed->DC_V; },
                  0,
                  1e-12},
        ValueCase{"InAttenuatorStep7",
                  {24, 7},
                  [](const ModuleState& s) { return s.inAttenuator->InAttValue_dB; },
                  1.5,
                  1e-12},
        ValueCase{"InAttenuatorCentre",
                  {24, 0},
                  [](const ModuleState& s) { return s.inAttenuator->InAttValue_dB; },
                  12,
                  1e-12},
        ValueCase{"InAttenuatorLowest",
                  {24, Word(-2)},
                  [](const ModuleState& s) { return s.inAttenuator->InAttValue_dB; },
                  15,
                  1e-12},
        ValueCase{"InAttenuatorHighest",
                  {24, 13},
                  [](const ModuleState& s) { return s.inAttenuator->InAttValue_dB; },
                  -7.5,
                  1e-12}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(DecodeFir, BlocksPlaceTheirTapsByIndex) {
  ModuleState state;
  // Five blocks as the program sends them: 125, 125, 125, 125 and 10 taps.
  for (uint16_t first = 0; first < kFirTapCount; first += 125) {
    const uint16_t after = std::min<uint16_t>(first + 125, kFirTapCount);
    Words words = {26, first, after};
    for (uint16_t i = first; i < after; ++i) words.push_back(Word(static_cast<int16_t>(i - 255)));
    const CommandRecord record = DecodeCommand(test::Payload(words), state);
    ASSERT_EQ(record.status, CommandStatus::Ok) << first;
    EXPECT_EQ(record.byteCount, 2 * words.size());
  }
  ASSERT_TRUE(state.fir.has_value());
  EXPECT_EQ(state.fir->blocks, 5);
  EXPECT_EQ(state.fir->loaded.count(), static_cast<size_t>(kFirTapCount));
  EXPECT_EQ(state.fir->taps[0], -255);
  EXPECT_EQ(state.fir->taps[489], 234);
  EXPECT_EQ(state.fir->taps[509], 254);
  EXPECT_EQ(state.rawWords.at(26)[1], 500);
  EXPECT_EQ(state.rawWords.at(26)[2], 510);
}

TEST(DecodeFir, TheLastReReceptionCommandDecidesWhatIsInForce) {
  ModuleState state;
  DecodeCommand(test::Payload({26, 0, 1, 7}), state);
  ASSERT_TRUE(state.fir.has_value());
  EXPECT_TRUE(state.fir->inForce);
  DecodeCommand(test::Payload({9, 4}), state);  // a section count replaces the taps
  EXPECT_FALSE(state.fir->inForce);
  EXPECT_EQ(state.fir->taps[0], 7);
  DecodeCommand(test::Payload({26, 1, 2, 8}), state);
  EXPECT_TRUE(state.fir->inForce);
}

struct StatusCase {
  const char* name;
  std::vector<uint8_t> payload;
  int code;
  CommandStatus status;
};

void PrintTo(const StatusCase& c, std::ostream* os) { *os << c.name; }

class DecodeStatusTest : public ::testing::TestWithParam<StatusCase> {};

TEST_P(DecodeStatusTest, IsRecordedWithoutTouchingTheState) {
  ModuleState state;
  DecodeCommand(test::Payload({17, 3}), state);
  const std::string before = StateJson(state);
  const CommandRecord record = DecodeCommand(GetParam().payload, state);
  EXPECT_EQ(record.code, GetParam().code);
  EXPECT_EQ(record.status, GetParam().status);
  EXPECT_EQ(record.byteCount, GetParam().payload.size());
  EXPECT_EQ(StateJson(state), before);
}

std::vector<uint8_t> Bytes(const Words& words) { return test::Payload(words); }
std::vector<uint8_t> Odd(const Words& words) {
  std::vector<uint8_t> bytes = test::Payload(words);
  bytes.push_back(0);
  return bytes;
}
Words FirBlock(uint16_t first, uint16_t after, size_t taps) {
  Words words = {26, first, after};
  words.resize(3 + taps, 100);
  return words;
}

INSTANTIATE_TEST_SUITE_P(
    Faults, DecodeStatusTest,
    ::testing::Values(
        StatusCase{"Empty", {}, -1, CommandStatus::WrongLength},
        StatusCase{"OneByte", {17}, -1, CommandStatus::WrongLength},
        StatusCase{"OddByteCount", Odd({17, 1}), 17, CommandStatus::WrongLength},
        StatusCase{"RelaysShort", Bytes({17}), 17, CommandStatus::WrongLength},
        StatusCase{"RelaysLong", Bytes({17, 1, 2}), 17, CommandStatus::WrongLength},
        StatusCase{"HarmonicShort", Bytes({1, 0, 0, 0, 0, 0, 0, 0}), 1, CommandStatus::WrongLength},
        StatusCase{"NoiseLong", Bytes({2, 0, 0, 0, 0, 0, 0, 0}), 2, CommandStatus::WrongLength},
        StatusCase{"AttenuationShort", Bytes({4, 1, 2, 3}), 4, CommandStatus::WrongLength},
        StatusCase{"StationSignalsShort", Bytes({19, 1, 2}), 19, CommandStatus::WrongLength},
        StatusCase{"RingAndFeedLong", Bytes({23, 0, 0, 0, 0, 0, 0, 0, 0, 0}), 23,
                   CommandStatus::WrongLength},
        StatusCase{"ShutdownWithArgument", Bytes({11, 0}), 11, CommandStatus::WrongLength},
        StatusCase{"Code0", Bytes({0, 1}), 0, CommandStatus::UnknownCode},
        StatusCase{"Code12", Bytes({12, 1}), 12, CommandStatus::UnknownCode},
        StatusCase{"Code13", Bytes({13, 1}), 13, CommandStatus::UnknownCode},
        StatusCase{"Code25", Bytes({25, 1}), 25, CommandStatus::UnknownCode},
        StatusCase{"Code27", Bytes({27}), 27, CommandStatus::UnknownCode},
        StatusCase{"CodeFFFF", Bytes({0xFFFF, 1}), 0xFFFF, CommandStatus::UnknownCode},
        StatusCase{"FirNoTaps", Bytes(FirBlock(0, 0, 0)), 26, CommandStatus::WrongLength},
        StatusCase{"FirTooManyTaps", Bytes(FirBlock(0, 126, 126)), 26, CommandStatus::WrongLength},
        StatusCase{"FirOddByteCount", Odd(FirBlock(0, 1, 1)), 26, CommandStatus::WrongLength},
        StatusCase{"FirIndicesDisagree", Bytes(FirBlock(0, 125, 124)), 26,
                   CommandStatus::BadTapBlock},
        StatusCase{"FirBeyondTheFilter", Bytes(FirBlock(500, 511, 11)), 26,
                   CommandStatus::BadTapBlock},
        StatusCase{"FirWrapsAround", Bytes(FirBlock(65535, 9, 10)), 26,
                   CommandStatus::BadTapBlock}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(DecodeShutdown, MakesTheModuleIdle) {
  ModuleState state;
  EXPECT_EQ(DecodeCommand(test::Payload({11}), state).status, CommandStatus::Ok);
  EXPECT_TRUE(state.idle);
  EXPECT_EQ(state.shutdowns, 1);
}

// ---- the JSON form ----

// Accepts exactly the JSON values (RFC 8259), so that a test can tell valid output from invalid.
class JsonChecker {
 public:
  explicit JsonChecker(const std::string& text) : text_(text) {}
  bool Valid() {
    Space();
    if (!Value()) return false;
    Space();
    return at_ == text_.size();
  }

 private:
  bool Value() {
    if (at_ >= text_.size()) return false;
    switch (text_[at_]) {
      case '{':
        return Composite('}', true);
      case '[':
        return Composite(']', false);
      case '"':
        return String();
      case 't':
        return Literal("true");
      case 'f':
        return Literal("false");
      case 'n':
        return Literal("null");
      default:
        return Number();
    }
  }
  bool Composite(char close, bool members) {
    ++at_;
    Space();
    if (Peek(close)) return ++at_, true;
    for (;;) {
      Space();
      if (members) {
        if (!String()) return false;
        Space();
        if (!Peek(':')) return false;
        ++at_;
        Space();
      }
      if (!Value()) return false;
      Space();
      if (Peek(close)) return ++at_, true;
      if (!Peek(',')) return false;
      ++at_;
    }
  }
  bool String() {
    if (!Peek('"')) return false;
    for (++at_; at_ < text_.size(); ++at_) {
      if (text_[at_] == '\\') return false;  // no escapes are ever needed here
      if (text_[at_] == '"') return ++at_, true;
    }
    return false;
  }
  bool Literal(std::string_view word) {
    if (text_.compare(at_, word.size(), word) != 0) return false;
    at_ += word.size();
    return true;
  }
  bool Number() {
    const size_t start = at_;
    if (Peek('-')) ++at_;
    if (Peek('0')) {
      ++at_;
    } else if (!Digits()) {
      return false;
    }
    if (Peek('.')) {
      ++at_;
      if (!Digits()) return false;
    }
    if (Peek('e') || Peek('E')) {
      ++at_;
      if (Peek('+') || Peek('-')) ++at_;
      if (!Digits()) return false;
    }
    return at_ > start;
  }
  bool Digits() {
    const size_t start = at_;
    while (at_ < text_.size() && std::isdigit(static_cast<unsigned char>(text_[at_]))) ++at_;
    return at_ > start;
  }
  bool Peek(char c) const { return at_ < text_.size() && text_[at_] == c; }
  void Space() {
    while (at_ < text_.size() && std::isspace(static_cast<unsigned char>(text_[at_]))) ++at_;
  }

  const std::string& text_;
  size_t at_ = 0;
};

TEST(JsonChecker, RefusesBrokenText) {
  for (const char* text : {"{", "{\"a\":}", "{\"a\":1,}", "[1 2]", "{\"a\":nan}", "{\"a\":-}",
                           "{\"a\":01}", "{} {}"}) {
    EXPECT_FALSE(JsonChecker(text).Valid()) << text;
  }
  EXPECT_TRUE(JsonChecker("{\"a\":[1,-2.5e+3,null],\"b\":{\"c\":true}}").Valid());
}

TEST(StateJson, FreshStateIsValidWithEveryGroupNull) {
  const std::string json = StateJson(ModuleState{});
  EXPECT_TRUE(JsonChecker(json).Valid()) << json;
  EXPECT_NE(json.find("\"bitRate\":9600"), std::string::npos);
  EXPECT_NE(json.find("\"harmonic\":null"), std::string::npos);
  EXPECT_NE(json.find("\"fir\":null"), std::string::npos);
  EXPECT_NE(json.find("\"RelayCode\":null"), std::string::npos);
  EXPECT_NE(json.find("\"rawWords\":{}"), std::string::npos);
}

TEST(StateJson, CommandedStateIsValidInAFixedOrder) {
  ModuleState state;
  const std::vector<Words> commands = {
      {17, 0x78},
      kNoise,
      {3, 0, 1, 0, 0, 0, 0, 0, 0},  // a zero level and a zero period have no finite value
      {4, 16384, 16384, 0, 0, 0, 0, 8192, 8192, 0, 0, 0, 0, 8192, 8192},
      kRingAndFeed,
      {26, 0, 2, Word(-5), 7},
      {10, 6},
  };
  for (const Words& words : commands) DecodeCommand(test::Payload(words), state);
  const std::string json = StateJson(state);
  EXPECT_TRUE(JsonChecker(json).Valid()) << json;

  EXPECT_NE(json.find("\"RelayCode\":120"), std::string::npos);
  EXPECT_NE(json.find("\"Pulse_1_dBm\":null"), std::string::npos);
  EXPECT_NE(json.find("\"Pulse_Hz\":null"), std::string::npos);
  EXPECT_NE(json.find("\"AttValue_dB\":0,"), std::string::npos) << "no negative zero";
  EXPECT_NE(json.find("\"AttLinMinus_dB_s\":null"), std::string::npos);
  EXPECT_NE(json.find("\"DC_V\":48"), std::string::npos);
  EXPECT_NE(json.find("\"SimDelay_s\":0.016}"), std::string::npos);
  EXPECT_NE(json.find("\"taps\":[-5,7,0,"), std::string::npos);
  EXPECT_NE(json.find("\"17\":[17,120]"), std::string::npos);

  size_t last = 0;
  for (const char* key :
       {"\"bitRate\"", "\"linkOpen\"", "\"idle\"", "\"harmonic\"", "\"noise\"", "\"pulse\"",
        "\"attenuation\"", "\"fir\"", "\"delay\"", "\"RelayCode\"", "\"stationSignals\"",
        "\"ringAndFeed\"", "\"inAttenuator\"", "\"rawWords\""}) {
    const size_t at = json.find(key);
    ASSERT_NE(at, std::string::npos) << key;
    EXPECT_GT(at, last) << key;
    last = at;
  }
}

}  // namespace
}  // namespace mirel::emu
