/*
 * Checks the commands that set up the line and the station: relays, hybrid, attenuators, line
 * length, ringing, signals and state. Each row of a table pairs one ModuleCommands call with the
 * words it should send and the record fields it should leave, so limits and rounding are checked
 * on both sides at once. Two shared fixtures run the same rows. The tests after the table use a
 * recording sender directly, for calls that must send nothing: a refused station state and the
 * storing of a phone number.
 */
#include <gtest/gtest.h>

#include <limits>

#include "command_table.h"

namespace mirel::test {
namespace {

using S = ChannelSettings;
constexpr int kB = kChannel;

// The number belongs to the other channel's record, not to the one the command is sent for.
// SetStationSignals depends on it: the last two words of its frame differ between a listener with
// a number and one without.
void GiveListenerANumber(ChannelRecords& records) {
  records.CurrentSettings[1 - kB].PhoneNumberLength = 3;
}

// A row holds its name, the call, the expected frame with the command word first, the expected
// fields and, where needed, a step that prepares the records. The record keeps the value really
// set, not the one asked for. The input attenuator moves in 1.5 dB steps around 12 dB: 0.7 gives
// (12 - 0.7) / 1.5 = 7.53, so code 8 and a stored 0 dB, while 0.8 gives 7.47, code 7 and 1.5 dB.
// The output code is 16384 / 10^(dB / 20), so 60 dB gives 16. A line length falls to the table
// point below it, 3 km to 2 km.
const CommandCase kLineCases[] = {
    {"Relays",
     [](ModuleCommands& m) { return m.SetRelays(0x1234, kB); },
     {17, 0x1234},
     {{&S::RelayCode, 0x1234, "RelayCode"}}},
    {"HybridAboveRange",
     [](ModuleCommands& m) { return m.SetHybridCode(200, kB); },
     {18, 127},
     {{&S::Reflect_Code, 127, "Reflect_Code"}}},
    {"HybridBelowRange",
     [](ModuleCommands& m) { return m.SetHybridCode(-5, kB); },
     {18, 0},
     {{&S::Reflect_Code, 0, "Reflect_Code"}}},
    {"InAttenuatorAboveRange",
     [](ModuleCommands& m) { return m.SetInAttenuator(20, kB); },
     {24, 0xFFFE},
     {{&S::InAttValue_dB, 15, "InAttValue_dB"}}},
    {"InAttenuatorBelowRange",
     [](ModuleCommands& m) { return m.SetInAttenuator(-10, kB); },
     {24, 13},
     {{&S::InAttValue_dB, -7.5f, "InAttValue_dB"}}},
    {"InAttenuatorRoundsUp",
     [](ModuleCommands& m) { return m.SetInAttenuator(0.7f, kB); },
     {24, 8},
     {{&S::InAttValue_dB, 0, "InAttValue_dB"}}},
    {"InAttenuatorRoundsDown",
     [](ModuleCommands& m) { return m.SetInAttenuator(0.8f, kB); },
     {24, 7},
     {{&S::InAttValue_dB, 1.5f, "InAttValue_dB"}}},
    {"InAttenuatorOneDecibel",
     [](ModuleCommands& m) { return m.SetInAttenuator(1, kB); },
     {24, 7},
     {{&S::InAttValue_dB, 1.5f, "InAttValue_dB"}}},
    {"InAttenuatorZero",
     [](ModuleCommands& m) { return m.SetInAttenuator(0, kB); },
     {24, 8},
     {{&S::InAttValue_dB, 0, "InAttValue_dB"}}},
    {"InAttenuatorCentre",
     [](ModuleCommands& m) { return m.SetInAttenuator(12, kB); },
     {24, 0},
     {{&S::InAttValue_dB, 12, "InAttValue_dB"}}},
    {"InAttenuatorHalfStepAwayFromZero",
     [](ModuleCommands& m) { return m.SetInAttenuator(12.75f, kB); },
     {24, 0xFFFF},
     {{&S::InAttValue_dB, 13.5f, "InAttValue_dB"}}},
    {"OutAttenuatorAboveRange",
     [](ModuleCommands& m) { return m.SetOutAttenuator(61, kB); },
     {20, 16},
     {{&S::OutAttValue_dB, 60, "OutAttValue_dB"}}},
    {"OutAttenuatorUnity",
     [](ModuleCommands& m) { return m.SetOutAttenuator(0, kB); },
     {20, 16384},
     {{&S::OutAttValue_dB, 0, "OutAttValue_dB"}}},
    {"OutAttenuatorGain",
     [](ModuleCommands& m) { return m.SetOutAttenuator(-10, kB); },
     {20, 32690},
     {{&S::OutAttValue_dB, -6, "OutAttValue_dB"}}},
    {"OutAttenuatorQuantised",
     [](ModuleCommands& m) { return m.SetOutAttenuator(12.345f, kB); },
     {20, 3976},
     {{&S::OutAttValue_dB, 12.3f, "OutAttValue_dB"}}},
    {"LineBeyondTable",
     [](ModuleCommands& m) { return m.SetLineLength(20, kB); },
     {21, 10},
     {{&S::Line_km, 16, "Line_km"}}},
    {"LineFallsToLowerPoint",
     [](ModuleCommands& m) { return m.SetLineLength(0.25f, kB); },
     {21, 0},
     {{&S::Line_km, 0, "Line_km"}}},
    {"LineBetweenPoints",
     [](ModuleCommands& m) { return m.SetLineLength(3, kB); },
     {21, 3},
     {{&S::Line_km, 2, "Line_km"}}},
    {"LineOnPoint",
     [](ModuleCommands& m) { return m.SetLineLength(0.5f, kB); },
     {21, 1},
     {{&S::Line_km, 0.5f, "Line_km"}}},
    {"RingingPositiveFeed",
     [](ModuleCommands& m) { return m.SetRingAndFeed(25, 3, 0.5f, 2, 48, 0, kB); },
     {23, 67, 0, 1, 0x1388, 0, 0x4E20, 0, 150},
     {{&S::Ring_Hz, 25, "Ring_Hz"},
      {&S::Ring_percent, 3, "Ring_percent"},
      {&S::Ring_1_s, 0.5f, "Ring_1_s"},
      {&S::Ring_2_s, 2, "Ring_2_s"},
      {&S::DC_V, 48, "DC_V"},
      {&S::DC_V_invert, 0, "DC_V_invert"}}},
    {"RingingNegativeFeedAndShortPeriod",
     [](ModuleCommands& m) { return m.SetRingAndFeed(60, 6, 1, 0.5f, -48, 1, kB); },
     {23, 146, 1, 3, 0x2710, 0, 0x2710, 0, 0xFF68},
     {{&S::Ring_Hz, 50, "Ring_Hz"},
      {&S::Ring_percent, 6, "Ring_percent"},
      {&S::Ring_2_s, 1, "Ring_2_s"},
      {&S::DC_V, -48, "DC_V"},
      {&S::DC_V_invert, 1, "DC_V_invert"}}},
    {"RingingClampedAndFeedBelowTable",
     [](ModuleCommands& m) { return m.SetRingAndFeed(20, 2, 0.01f, 2000, -100, 0, kB); },
     {23, 50, 0, 0, 0x03E8, 0, 0x9680, 0x0098, 0xFF0C},
     {{&S::Ring_1_s, 0.1f, "Ring_1_s"}, {&S::Ring_2_s, 1000, "Ring_2_s"}, {&S::DC_V, -80, "DC_V"}}},
    {"RingingFeedOff",
     [](ModuleCommands& m) { return m.SetRingAndFeed(45, 4, 1, 1, 0, 0, kB); },
     {23, 130, 0, 2, 0x2710, 0, 0x2710, 0, 0},
     {{&S::Ring_Hz, 45, "Ring_Hz"}, {&S::Ring_percent, 4, "Ring_percent"}, {&S::DC_V, 0, "DC_V"}}},
    {"RingingFeedAboveTable",
     [](ModuleCommands& m) { return m.SetRingAndFeed(29, 5, 1, 1, 100, 0, kB); },
     {23, 80, 0, 3, 0x2710, 0, 0x2710, 0, 254},
     {{&S::Ring_Hz, 29, "Ring_Hz"}, {&S::Ring_percent, 6, "Ring_percent"}, {&S::DC_V, 80, "DC_V"}}},
    {"RingingFeedBelowHalfAVolt",
     [](ModuleCommands& m) { return m.SetRingAndFeed(25, 3, 1, 1, 0.3f, 0, kB); },
     {23, 67, 0, 1, 0x2710, 0, 0x2710, 0, 0},
     {{&S::DC_V, 0, "DC_V"}}},
    {"RingingFeedNotANumberSwitchesItOff",
     [](ModuleCommands& m) {
       // NaN compares false with every number, so range checks alone would not catch it. The
       // expected frame is the one for 0.3 V, with a feed word of 0, and the record holds 0 rather
       // than NaN.
       return m.SetRingAndFeed(25, 3, 1, 1, std::numeric_limits<float>::quiet_NaN(), 0, kB);
     },
     {23, 67, 0, 1, 0x2710, 0, 0x2710, 0, 0},
     {{&S::DC_V, 0, "DC_V"}}},
    {"StationSignalsForANumberedListener",
     [](ModuleCommands& m) {
       // Frequencies and times take two words, the low one first. 1000 Hz is 1000 / 10000 of 2^32,
       // or 0x1999999A, sent as 0x999A, 0x1999. The busy times count 10000 per second, so 0.35 s
       // is 3500 = 0x0DAC. The last pair counts 1000 per second of Stan_s, so 10 gives 10000 =
       // 0x2710. The busy share of 12 percent is cut to 10 and sent as 10000.
       return m.SetStationSignals(1000, 0, 5, 425, -60, 0, 10, 425, -10, 12, 0.35f, 0.7f, kB);
     },
     {19, 0x999A, 0x1999, 32767, 5000, 0x47AE, 0x0AE1, 33, 0, 0x47AE, 0x0AE1, 10362, 10000, 0x0DAC,
      0, 0x1B58, 0, 0x2710, 0},
     {{&S::Dial_Hz, 1000, "Dial_Hz"},
      {&S::Dial_dBm, 0, "Dial_dBm"},
      {&S::Dial_percent, 5, "Dial_percent"},
      {&S::Stan_dBm, -60, "Stan_dBm"},
      {&S::Stan_s, 10, "Stan_s"},
      {&S::BUSY_percent, 10, "BUSY_percent"},
      {&S::BUSY_1_s, 0.35f, "BUSY_1_s"},
      {&S::BUSY_2_s, 0.7f, "BUSY_2_s"}},
     GiveListenerANumber},
    {"StationSignalsForAListenerWithoutNumber",
     [](ModuleCommands& m) {
       // Nearly every argument is out of range here: 10 Hz rises to 50, 2000 Hz falls to 1000, 5
       // dBm to 0, and -70 dBm rises to -60. The second busy time may not be shorter than the
       // first, so 0.2 s becomes 0.5 s. Stan_s is 10 as in the row before, yet the last pair is
       // 0x05265C00, because the listener has no number.
       return m.SetStationSignals(10, 5, -1, 2000, -70, 20, 10, 50, 0, 0, 0.5f, 0.2f, kB);
     },
     {19, 0xAE14, 0x0147, 32767, 0, 0x999A, 0x1999, 33, 10000, 0xAE14, 0x0147, 32767, 0, 0x1388, 0,
      0x1388, 0, 0x5C00, 0x0526},
     {{&S::Dial_Hz, 50, "Dial_Hz"},
      {&S::Dial_dBm, 0, "Dial_dBm"},
      {&S::Dial_percent, 0, "Dial_percent"},
      {&S::Stan_Hz, 1000, "Stan_Hz"},
      {&S::Stan_dBm, -60, "Stan_dBm"},
      {&S::Stan_percent, 10, "Stan_percent"},
      {&S::Stan_s, 10, "Stan_s"},
      {&S::BUSY_1_s, 0.5f, "BUSY_1_s"},
      {&S::BUSY_2_s, 0.5f, "BUSY_2_s"}}},
    {"StationSignalsTimesClamped",
     [](ModuleCommands& m) {
       // Times are held between 0.1 and 1000 s. The busy pair becomes 1000 = 0x03E8 and 10,000,000
       // = 0x00989680, and Stan_s of 1000 gives 1,000,000 = 0x000F4240 in the last pair.
       return m.SetStationSignals(50, 0, 0, 50, 0, 0, 5000, 50, 0, 0, 0.01f, 5000, kB);
     },
     {19, 0xAE14, 0x0147, 32767, 0, 0xAE14, 0x0147, 32767, 0, 0xAE14, 0x0147, 32767, 0, 0x03E8, 0,
      0x9680, 0x0098, 0x4240, 0x000F},
     {{&S::Stan_s, 1000, "Stan_s"},
      {&S::BUSY_1_s, 0.1f, "BUSY_1_s"},
      {&S::BUSY_2_s, 1000, "BUSY_2_s"}},
     GiveListenerANumber},
    {"StationState",
     [](ModuleCommands& m) { return m.SetStationState(8, kB); },
     {22, 8},
     {{&S::StationState, 8, "StationState"}}},
    {"Shutdown", [](ModuleCommands& m) { return m.SendShutdownCommand(kB); }, {11}, {}},
};

TEST_P(CommandTableTest, LineAndStation) { Run(); }

// Combining with Bool() runs each row twice, once for either value of the flag.
INSTANTIATE_TEST_SUITE_P(LineAndStation, CommandTableTest,
                         testing::Combine(testing::ValuesIn(kLineCases), testing::Bool()),
                         CaseName);

TEST_P(CommandOnTheWireTest, LineAndStation) { Run(); }

// The rows are shared with the suite above, so a row added to kLineCases is run here too. Row
// names must stay unique, as they name the tests.
INSTANTIATE_TEST_SUITE_P(LineAndStation, CommandOnTheWireTest, testing::ValuesIn(kLineCases),
                         WireCaseName);

// Gives each test fresh records and a sender that notes what it is asked to send. Members are
// initialised in the order of declaration, so records_ and sender_ must stay ahead of commands_
// and line_, which are built from them.
class StationStoreTest : public testing::Test {
 protected:
  ChannelRecords records_;
  RecordingSender sender_;
  ModuleCommands commands_{records_, sender_};
  ChannelSettings& line_ = records_.CurrentSettings[kB];
};

TEST_F(StationStoreTest, StateOutsideZeroToEightIsRefusedUntouched) {
  line_.StationState = 5;
  // These are the nearest values outside the range; the Relays table above accepts 8, the upper
  // end.
  for (int16_t state : {int16_t{9}, int16_t{-1}}) {
    EXPECT_EQ(commands_.SetStationState(state, kB), 0) << state;
  }
  EXPECT_EQ(line_.StationState, 5);
  // No attempt at all means the state is refused before the sender is asked.
  EXPECT_EQ(sender_.Attempts(), 0);
}

struct NumberCase {
  const char* name;
  std::vector<int16_t> digits;
  // Passed separately from the digits, so it can disagree with them: NegativeCount has one digit
  // and a count of -1.
  int16_t count;
  bool present;
  int16_t result;
  // The length the record should hold after the call, whatever the result.
  int16_t length;
};

class PhoneNumberTest : public StationStoreTest, public testing::WithParamInterface<NumberCase> {};

TEST_P(PhoneNumberTest, StoresOnlyAWholeValidNumber) {
  const NumberCase& c = GetParam();
  // The record starts with a two-digit number, so an invalid one is seen to reset the length to 0
  // instead of leaving the 2.
  line_.PhoneNumberLength = 2;
  line_.PhoneNumber[0] = 7;
  line_.PhoneNumber[1] = 8;
  sender_.SetPresent(kB, c.present);
  EXPECT_EQ(commands_.StorePhoneNumber(c.digits.data(), c.count, kB), c.result);
  EXPECT_EQ(line_.PhoneNumberLength, c.length);
  if (c.result == 1) {
    for (int i = 0; i < c.count; ++i) EXPECT_EQ(line_.PhoneNumber[i], c.digits[i]) << i;
  }
  // Storing a number concerns the record only, so nothing goes to the module even on success.
  EXPECT_EQ(sender_.Attempts(), 0);
}

// Thirty digits are the most that fit, and digit codes run from 0 to 15. Thirty-one digits, a
// negative count or one bad code give 0 and an empty number, whereas an empty number given on
// purpose succeeds with 1.
INSTANTIATE_TEST_SUITE_P(
    Numbers, PhoneNumberTest,
    testing::Values(NumberCase{"Valid", {1, 2, 3, 0, 15}, 5, true, 1, 5},
                    NumberCase{"Empty", {}, 0, true, 1, 0},
                    NumberCase{"Thirty", std::vector<int16_t>(30, 9), 30, true, 1, 30},
                    NumberCase{"ThirtyOne", std::vector<int16_t>(31, 9), 31, true, 0, 0},
                    NumberCase{"NegativeCount", {1}, -1, true, 0, 0},
                    NumberCase{"BadDigit", {1, 16, 3}, 3, true, 0, 0},
                    NumberCase{"NegativeDigit", {-1}, 1, true, 0, 0},
                    NumberCase{"ModuleAbsent", {1, 2}, 2, false, 0, 2}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(StationStoreTest, BadDigitKeepsTheDigitsWrittenBeforeIt) {
  const int16_t digits[] = {4, 16, 6};
  EXPECT_EQ(commands_.StorePhoneNumber(digits, 3, kB), 0);
  EXPECT_EQ(line_.PhoneNumber[0], 4);
  // The digit after the bad one is written as well, so after a failure the digits are no longer
  // the old ones. The length of 0 is what tells a reader that there is no number.
  EXPECT_EQ(line_.PhoneNumber[2], 6);
  EXPECT_EQ(line_.PhoneNumberLength, 0);
}

}  // namespace
}  // namespace mirel::test
