// The connection as a whole: which paths the relay codes and station states open, the lines,
// the hybrid's echo, the re-reception filter, the exchange's tones, repeatable noise and settings
// that change without a click.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <functional>
#include <string>

#include "channel_rig.h"
#include "level_reference.h"
#include "line_models.h"
#include "sections.h"

namespace mirel::channel::test {
namespace {

constexpr double kRate = kSampleRate_Hz;

// Both outputs of a run with both inputs given.
struct Heard {
  Signal a, b;
};
Heard BothWays(Connection& connection, const Signal& inA, const Signal& inB) {
  Heard heard{Signal(inA.size()), Signal(inA.size())};
  connection.Process(inA.data(), inB.data(), heard.a.data(), heard.b.data(),
                     static_cast<int>(inA.size()));
  return heard;
}

struct PathCase {
  std::string name;
  int16_t codeA, codeB;
  int16_t stateA, stateB;  // station states; 0: not commanded
  bool reachesB;
  bool reachesA;
};

const PathCase kPaths[] = {
    {"VF4", 0, 0, 0, 0, true, true},
    {"VF4 with both lines", 6, 6, 0, 0, true, true},
    {"VF2", 0x68, 0x68, 0, 0, true, true},
    {"VF24", 0x48, 0x20, 0, 0, true, true},
    {"LL4", 1, 1, 0, 0, true, true},
    {"PSTN idle", 0x78, 0x78, 1, 1, false, false},
    {"PSTN ringing", 0x78, 0x78, 2, 4, false, false},
    {"PSTN connected", 0x78, 0x78, 5, 5, true, true},
    {"PSTN after B hung up", 0x78, 0x78, 5, 6, false, false},
    {"test point T2A on A", 0x01, 0, 0, 0, false, false},
    {"equipment point in VF2", 0x08, 0x08, 0, 0, false, false},
    {"cross connection in VF2", 0x69, 0x69, 0, 0, true, true},
    {"VF2 codes on A, VF4 on B", 0x68, 0, 0, 0, false, false},
};

class PathTest : public ::testing::TestWithParam<PathCase> {};

TEST_P(PathTest, AToneCrossesOnlyWhereTheCodesConnect) {
  const PathCase& c = GetParam();
  ChannelRig rig;
  rig.commands.SetRelays(c.codeA, 0);
  rig.commands.SetRelays(c.codeB, 1);
  if (c.stateA != 0) rig.commands.SetStationState(c.stateA, 0);
  if (c.stateB != 0) rig.commands.SetStationState(c.stateB, 1);
  Connection connection = rig.Connect();
  const Heard heard = BothWays(connection, Tone(1000, -10, 0.5), Tone(1700, -10, 0.5));
  const double atB = ToneLevelDbm0(Slice(heard.b, 0.2, 0.5), 1000);
  const double atA = ToneLevelDbm0(Slice(heard.a, 0.2, 0.5), 1700);
  EXPECT_EQ(atB > -30, c.reachesB) << atB;
  EXPECT_EQ(atA > -30, c.reachesA) << atA;
  if (c.reachesB) {
    EXPECT_LT(atB, -9);  // no more than it was sent with
  }
}

std::string PathName(const ::testing::TestParamInfo<PathCase>& info) {
  std::string name;
  for (const char ch : info.param.name)
    name += std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
  return name;
}

INSTANTIATE_TEST_SUITE_P(Channel, PathTest, ::testing::ValuesIn(kPaths), PathName);

TEST(Delay, IsTheSetDelayWhateverTheLinesAndSectionsInThePath) {
  for (const float km : {0.0f, 4.0f, 16.0f}) {
    for (const float sections : {0.0f, 4.0f}) {
      ChannelRig rig;
      rig.commands.SetRelays(6, 0);  // both lines in the path A -> B
      rig.commands.SetRelays(6, 1);
      rig.commands.SetLineLength(km, 0);
      rig.commands.SetLineLength(km, 1);
      rig.commands.SetReReception(sections, 0);
      rig.commands.SetDelay(0.05f, 0);
      Connection connection = rig.Connect();
      EXPECT_NEAR(connection.PathDelaySamples(0), 500, 0.5) << km << " km " << sections;
      // At the band's centre: the slope of the phase between 1800 and 1900 Hz, of the output
      // 50 ms later than the input.
      const Signal in = Tone(1800, -10, 1.2);
      Signal twoTones = Tone(1900, -10, 1.2);
      for (size_t n = 0; n < in.size(); ++n) twoTones[n] += in[n];
      const Signal out = rig.Pass(twoTones);
      auto phaseLag = [&](double f) {
        return TonePhaseDegrees(Slice(twoTones, 0.5, 1.0), f) -
               TonePhaseDegrees(Slice(out, 0.55, 1.05), f);
      };
      const double residual_s =
          std::remainder(phaseLag(1900) - phaseLag(1800), 360.0) / 360 / (1900 - 1800);
      EXPECT_NEAR(residual_s, 0, 0.00005) << km << " km " << sections;
    }
  }
}

TEST(Delay, TheDistortionlessLineAddsOnlyTheFraming) {
  ChannelRig rig;
  rig.commands.SetRelays(1, 0);
  rig.commands.SetRelays(1, 1);
  rig.commands.SetDelay(0.5f, 0);
  const Signal in = WhiteNoise(0.5, 0.1, 3);
  EXPECT_NEAR(DelaySamples(in, rig.Pass(in), 200), Connection::kBlock, 0.01);
}

TEST(Line, AttenuatesAsTheCableModel) {
  for (const float km : {1.0f, 4.0f, 16.0f}) {
    ChannelRig rig;
    rig.commands.SetRelays(2, 0);  // A's line on what A sends
    rig.commands.SetRelays(2, 1);
    rig.commands.SetLineLength(km, 0);
    for (const double f : {400.0, 1000.0, 3000.0}) {
      const Signal in = Tone(f, 0, 1);
      const double loss = ToneLevelDbm0(Slice(rig.Pass(in), 0.3, 1), f);
      EXPECT_NEAR(loss, 20 * std::log10(std::abs(LineGain(km, f))), 0.05) << km << " km " << f;
    }
  }
}

TEST(ReReception, StandardSectionsShapeTheBand) {
  ChannelRig rig;
  rig.Vf4();
  rig.commands.SetReReception(4, 0);
  for (const double f : {300.0, 1000.0, 3400.0}) {
    const double level = ToneLevelDbm0(Slice(rig.Pass(Tone(f, 0, 1)), 0.3, 1), f);
    // The 510 taps follow a characteristic within about half a decibel at the band's edges.
    EXPECT_NEAR(-level, StandardSections(4, f).attenuation_dB, 0.5) << f;
  }
  EXPECT_NEAR(StandardSections(4, 300).attenuation_dB, 3.1, 0.2);
}

TEST(ReReception, LoadedTapsFollowTheCharacteristicFiles) {
  ChannelRig rig;
  rig.Vf4();
  const std::filesystem::path folder = std::filesystem::current_path();
  std::filesystem::current_path(MIREL_DEMO_FILES);  // the names are kept as the record holds them
  const int16_t amplitude = rig.commands.ReadAmplitudeFile("sip4.cma", 0);
  const int16_t delay = rig.commands.ReadGroupDelayFile("sip4.cmd", 0);
  std::filesystem::current_path(folder);
  ASSERT_EQ(amplitude, 1);
  ASSERT_EQ(delay, 1);
  ASSERT_EQ(rig.commands.SetReReception(-1, 0), 1);
  // The file's attenuation: 3.5 dB at 300 Hz, 0 at 1000 Hz, 4.2 dB at 3400 Hz.
  for (const auto& [f, loss] : {std::pair{300.0, 3.5}, {1000.0, 0.0}, {3400.0, 4.2}}) {
    const double level = ToneLevelDbm0(Slice(rig.Pass(Tone(f, 0, 1)), 0.3, 1), f);
    EXPECT_NEAR(-level, loss, 0.5) << f;
  }
  // A section count afterwards replaces the loaded taps.
  rig.commands.SetReReception(0, 0);
  EXPECT_NEAR(ToneLevelDbm0(Slice(rig.Pass(Tone(300, 0, 1)), 0.3, 1), 300), 0, 0.02);
}

TEST(Echo, TheHybridReflectsWhatReachesItAsItsBalanceSays) {
  // VF2 without lines: A's tone crosses to B's hybrid, whose echo returns through B's channel.
  struct Row {
    int16_t code;
    double echoReturnLoss_dB;  // -20 lg |(600 - Zb) / (600 + Zb)|
  };
  for (const Row row : {Row{0, 0.0}, Row{32, 9.54}, Row{127, 9.59}, Row{64, 200}}) {
    ChannelRig rig;
    rig.commands.SetRelays(0x68, 0);
    rig.commands.SetRelays(0x68, 1);
    rig.commands.SetHybridCode(row.code, 1);
    rig.commands.SetDelay(0.02f, 0);
    rig.commands.SetDelay(0.03f, 1);
    Connection connection = rig.Connect();
    const Heard heard = BothWays(connection, Tone(1000, -10, 1), Silence(1));
    const double echo = ToneLevelDbm0(Slice(heard.a, 0.4, 1), 1000);
    if (row.echoReturnLoss_dB > 100) {
      EXPECT_LT(echo, -70) << row.code;
    } else {
      EXPECT_NEAR(echo, -10 - row.echoReturnLoss_dB, 0.1) << row.code;
    }
  }
}

TEST(Echo, ComesBackAfterBothDirectionsDelays) {
  ChannelRig rig;
  rig.commands.SetRelays(0x68, 0);
  rig.commands.SetRelays(0x68, 1);
  rig.commands.SetHybridCode(0, 1);
  rig.commands.SetDelay(0.02f, 0);
  rig.commands.SetDelay(0.03f, 1);
  Connection connection = rig.Connect();
  const Signal in = WhiteNoise(0.6, 0.1, 9);
  const Heard heard = BothWays(connection, in, Silence(0.6));
  EXPECT_NEAR(DelaySamples(in, heard.a, 1000), 500, 0.1);  // 20 ms + 30 ms
}

// The exchange's tones that A hears, and B's ringing, by B's station state.
struct ToneCase {
  std::string name;
  int16_t stateB;
  double frequency_Hz;  // what A hears (0: nothing)
  double level_dBm0;
  double onShare;  // of the time
  bool bRings;
};

const ToneCase kTones[] = {
    {"answer tone", 3, 425, -10, 1.0, false},
    {"ring-back in the ringing's rhythm", 4, 440, -15, 0.25, true},
    {"busy", 6, 600, -20, 0.5, false},
    {"both lifted: busy", 8, 600, -20, 0.5, false},
    {"tone stopped while dialling", 7, 0, 0, 0, false},
    {"idle", 1, 0, 0, 0, false},
};

class ToneTest : public ::testing::TestWithParam<ToneCase> {};

TEST_P(ToneTest, AHearsWhatBsStateCallsFor) {
  const ToneCase& c = GetParam();
  ChannelRig rig;
  rig.commands.SetRelays(0x78, 0);
  rig.commands.SetRelays(0x78, 1);
  // Module B gives A: ring-back 440 Hz -15 dBm, answer 425 Hz -10 dBm, busy 600 Hz -20 dBm,
  // 0.5 s every 1 s; B rings 1 s every 4 s at 25 Hz.
  rig.commands.SetStationSignals(440, -15, 0, 425, -10, 0, 10, 600, -20, 0, 0.5f, 1, 1);
  rig.commands.SetRingAndFeed(25, 2, 1, 4, 48, 0, 1);
  rig.commands.SetStationState(2, 0);
  rig.commands.SetStationState(c.stateB, 1);
  Connection connection = rig.Connect();
  const Heard heard = BothWays(connection, Silence(8.2), Silence(8.2));
  const Signal atA = Slice(heard.a, 0.2, 8.2);
  if (c.frequency_Hz == 0) {
    EXPECT_LT(LevelDbm0(atA), -80);
  } else {
    // The level while on, and the share of 50 ms windows that carry the tone.
    int on = 0, windows = 0;
    double loudest = -200;
    for (double t = 0; t + 0.05 <= 8.0; t += 0.05, ++windows) {
      const double level = ToneLevelDbm0(Slice(atA, t, t + 0.05), c.frequency_Hz);
      loudest = std::max(loudest, level);
      on += level > c.level_dBm0 - 6 ? 1 : 0;
    }
    EXPECT_NEAR(loudest, c.level_dBm0, 0.1);
    EXPECT_NEAR(static_cast<double>(on) / windows, c.onShare, 0.03);
  }
  const double ringing = ToneLevelDbm0(Slice(heard.b, 0.2, 1.0), 25);
  EXPECT_EQ(ringing > -10, c.bRings) << ringing;
}

std::string ToneName(const ::testing::TestParamInfo<ToneCase>& info) {
  std::string name;
  for (const char ch : info.param.name)
    name += std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
  return name;
}

INSTANTIATE_TEST_SUITE_P(Channel, ToneTest, ::testing::ValuesIn(kTones), ToneName);

TEST(Exchange, TheAnswerToneEndsAfterItsTime) {
  ChannelRig rig;
  rig.commands.SetRelays(0x78, 0);
  rig.commands.SetRelays(0x78, 1);
  rig.records.CurrentSettings[0].PhoneNumberLength = 1;  // A has a number: the time counts
  rig.commands.SetStationSignals(440, -15, 0, 425, -10, 0, 1.5f, 600, -20, 0, 0.5f, 1, 1);
  rig.commands.SetStationState(2, 0);
  rig.commands.SetStationState(3, 1);
  Connection connection = rig.Connect();
  const Heard heard = BothWays(connection, Silence(3), Silence(3));
  EXPECT_NEAR(ToneLevelDbm0(Slice(heard.a, 1.0, 1.4), 425), -10, 0.1);
  EXPECT_LT(ToneLevelDbm0(Slice(heard.a, 1.7, 3.0), 425), -80);
}

TEST(Noise, TheSameSeedRepeatsARunExactlyAndAnotherDoesNot) {
  ChannelRig rig;
  rig.Vf4();
  rig.commands.SetNoise(-30, -30, 0, 0, 0);
  rig.commands.SetNoiseOff(0, 0);
  const Signal in = Tone(1000, -10, 0.5);
  const Signal first = rig.Pass(in, 0, 42);
  EXPECT_EQ(rig.Pass(in, 0, 42), first);
  EXPECT_NE(rig.Pass(in, 0, 43), first);
}

TEST(Noise, TheTwoModulesNoiseIsIndependent) {
  ChannelRig rig;
  rig.Vf4();
  for (int channel = 0; channel < 2; ++channel) {
    rig.commands.SetNoise(-30, -30, 0, 0, channel);
    rig.commands.SetNoiseOff(0, channel);
  }
  Connection connection = rig.Connect(5);
  const Heard heard = BothWays(connection, Silence(1), Silence(1));
  EXPECT_NE(heard.a, heard.b);
}

// A 1 kHz tone passes while a setting changes between two blocks: no sample jumps.
struct ChangeCase {
  std::string name;
  std::function<void(ModuleCommands&)> change;
};

const ChangeCase kChanges[] = {
    {"attenuation", [](ModuleCommands& c) { c.SetAttenuation(20, 0, 0, 0, 0, 0, 0, 0); }},
    {"output attenuator", [](ModuleCommands& c) { c.SetOutAttenuator(30, 0); }},
    {"delay", [](ModuleCommands& c) { c.SetDelay(0.3f, 0); }},
    {"sections", [](ModuleCommands& c) { c.SetReReception(6, 0); }},
    {"frequency offset", [](ModuleCommands& c) { c.SetFrequencyOffset(30, 0); }},
    {"distortion", [](ModuleCommands& c) { c.SetNonLinearity(5, 0); }},
    {"drift", [](ModuleCommands& c) { c.SetAttenuation(0, 0, 0, 0, 6, 20, 20, 0); }},
    {"line", [](ModuleCommands& c) { c.SetLineLength(8, 0); }},
    {"relays to LL4",
     [](ModuleCommands& c) {
       c.SetRelays(1, 0);
       c.SetRelays(1, 1);
     }},
};

class ChangeTest : public ::testing::TestWithParam<ChangeCase> {};

TEST_P(ChangeTest, MakesNoClick) {
  ChannelRig rig;
  rig.commands.SetRelays(2, 0);
  rig.commands.SetRelays(2, 1);
  Connection connection = rig.Connect();
  const Signal in = Tone(1000, 0, 1);
  Signal out(in.size()), other(in.size());
  const Signal silence(in.size(), 0.0f);
  const int half = static_cast<int>(in.size() / 2);
  connection.Process(in.data(), silence.data(), other.data(), out.data(), half);
  GetParam().change(rig.commands);
  connection.Configure(rig.State(0), rig.State(1));
  connection.Process(in.data() + half, silence.data() + half, other.data() + half,
                     out.data() + half, half);
  // A 0 dBm0 sine at 1 kHz has second differences up to 0.27; a jump shows far above it.
  const double smooth = kZeroDbm0Peak * std::pow(2 * std::numbers::pi * 1000 / kRate, 2);
  EXPECT_LT(LargestSecondDifference(Slice(out, 0.1, 1.0)), 1.5 * smooth);
}

std::string ChangeName(const ::testing::TestParamInfo<ChangeCase>& info) {
  std::string name;
  for (const char ch : info.param.name)
    name += std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
  return name;
}

INSTANTIATE_TEST_SUITE_P(Channel, ChangeTest, ::testing::ValuesIn(kChanges), ChangeName);

}  // namespace
}  // namespace mirel::channel::test
