#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>

#include "commands/module_commands.h"
#include "commands/synthesis.h"
#include "support/recording_sender.h"
#include "support/rig.h"

namespace mirel::test {
namespace {

// Serves for both kinds of table: the value is an attenuation in dB in one and a delay in ms in
// the other.
CharacteristicTable Flat(float value) {
  CharacteristicTable table;
  table.frequency_Hz[0] = 300;
  table.frequency_Hz[1] = 3400;
  table.value[0] = table.value[1] = value;
  table.count = 2;
  return table;
}

// A flat 6 dB response (unity after the 6 dB offset) with no delay: the taps sample the sum of
// 399 cosines, peaking at t = 0.
TEST(SynthesisTest, FlatResponseGivesTheSampledCosineSum) {
  const TapTable table = SynthesiseTaps(Flat(6), Flat(0));
  ASSERT_EQ(table.count, kTapCapacity);
  // At t = 0 every cosine is 1, so 399 of them at 0.001 each add up to 0.399.
  EXPECT_NEAR(table.taps[20], 0.399f, 1e-4);
  EXPECT_EQ(std::max_element(table.taps.begin(), table.taps.end()) - table.taps.begin(), 20);
  EXPECT_NEAR(table.taps[0], -0.0010f, 5e-5);
  EXPECT_NEAR(table.taps[1], -0.0050f, 5e-5);
  EXPECT_NEAR(table.taps[2], 0.0077f, 5e-5);
}

TEST(SynthesisTest, AttenuationScalesAndDelayShiftsThePeak) {
  const TapTable attenuated = SynthesiseTaps(Flat(26), Flat(0));
  // Of the 26 dB, 6 are taken up by the offset, which leaves a factor of 0.1.
  EXPECT_NEAR(attenuated.taps[20], 0.0399f, 1e-5);  // 20 dB down
  // 1 ms of group delay moves the peak by ten taps.
  const TapTable delayed = SynthesiseTaps(Flat(6), Flat(1));
  EXPECT_EQ(std::max_element(delayed.taps.begin(), delayed.taps.end()) - delayed.taps.begin(), 30);
  EXPECT_NEAR(delayed.taps[30], 0.399f, 1e-3);
}

TEST(SynthesisTest, LeavesTheTablesUnchanged) {
  const CharacteristicTable attenuation = Flat(6);
  const TapTable first = SynthesiseTaps(attenuation, Flat(0));
  EXPECT_EQ(attenuation.value[0], 6.0f);
  // The taps must match exactly, so no state may carry over from one synthesis to the next.
  EXPECT_EQ(SynthesiseTaps(attenuation, Flat(0)).taps, first.taps);
}

class ImpulseResponseLoadTest : public testing::Test {
 protected:
  static constexpr int kB = 1;

  void SetUp() override {
    // mkdtemp writes the chosen name over the X's, so this has to be a writable array and not a
    // pointer to a literal.
    char pattern[] = "/tmp/mirel-XXXXXX";
    folder_ = ::mkdtemp(pattern);
    // The two files describe the 6 dB, zero delay response of the first synthesis test, so its
    // peak of 0.399 at tap 20 applies here too.
    std::ofstream(folder_ + "/flat.cma") << "! flat\n300 6\n3400 6\n=\n";
    std::ofstream(folder_ + "/flat.cmd") << "! none\n300 0\n3400 0\n=\n";
  }
  void TearDown() override { std::filesystem::remove_all(folder_); }

  void ReadFlatFiles() {
    ASSERT_EQ(commands_.ReadAmplitudeFile(folder_ + "/flat.cma", kB), kReadOk);
    ASSERT_EQ(commands_.ReadGroupDelayFile(folder_ + "/flat.cmd", kB), kReadOk);
  }

  std::string folder_;
  ChannelRecords records_;
  RecordingSender sender_;
  ModuleCommands commands_{records_, sender_};
};

TEST_F(ImpulseResponseLoadTest, SendsTheTapsLastFirstInFiveBlocks) {
  ReadFlatFiles();
  EXPECT_EQ(commands_.SetReReception(-1, kB), 1);
  EXPECT_EQ(records_.CurrentSettings[kB].FormFiltr_N, -1.0f);
  const std::vector<Words> frames = sender_.Frames(kB);
  ASSERT_EQ(frames.size(), 5u);
  // Each block covers the indices from its first up to, but not including, its after value. Four
  // blocks of 125 and one of 10 make 510 taps, and three words of header bring a full frame to 128
  // words.
  const int firsts[] = {0, 125, 250, 375, 500};
  const int afters[] = {125, 250, 375, 500, 510};
  for (int b = 0; b < 5; ++b) {
    ASSERT_EQ(frames[b].size(), static_cast<size_t>(3 + afters[b] - firsts[b])) << b;
    EXPECT_EQ(frames[b][0], 26);
    EXPECT_EQ(frames[b][1], firsts[b]);
    EXPECT_EQ(frames[b][2], afters[b]);
  }
  // Tap 20 (t = 0) is sent as index 489, in the fourth block.
  EXPECT_EQ(frames[3][3 + 489 - 375], 13074);
  // Taps are truncated toward zero: the first tap, about -0.0010, is sent last.
  const TapTable taps = SynthesiseTaps(commands_.AmplitudeTable(), commands_.GroupDelayTable());
  // The step through int matters for negative taps: -32 wraps to 0xFFE0 as a 16-bit word, while
  // converting such a float straight to an unsigned type is undefined.
  EXPECT_EQ(frames[4].back(), static_cast<uint16_t>(static_cast<int>(taps.taps[0] * 32768)));
  EXPECT_EQ(frames[0][3], static_cast<uint16_t>(static_cast<int>(taps.taps[509] * 32768)));
}

TEST_F(ImpulseResponseLoadTest, ARefusedBlockStopsTheLoadAtOnce) {
  ReadFlatFiles();
  sender_.RefuseCommand(3);
  EXPECT_EQ(commands_.SetReReception(-2, kB), 0);
  // The refused block counts as an attempt but not as a frame, and blocks four and five are not
  // tried.
  EXPECT_EQ(sender_.Attempts(), 3);
  EXPECT_EQ(sender_.Frames(kB).size(), 2u);
  // The record takes the requested value even though the load was cut short.
  EXPECT_EQ(records_.CurrentSettings[kB].FormFiltr_N, -2.0f);
}

TEST_F(ImpulseResponseLoadTest, AbsentModuleTakesNoBlockButTheValueIsStored) {
  ReadFlatFiles();
  sender_.SetPresent(kB, false);
  EXPECT_EQ(commands_.SetReReception(-1, kB), 0);
  EXPECT_EQ(sender_.Attempts(), 1);
  EXPECT_EQ(records_.CurrentSettings[kB].FormFiltr_N, -1.0f);
}

TEST_F(ImpulseResponseLoadTest, NothingIsSentWithoutTwoGoodTables) {
  EXPECT_EQ(commands_.SetReReception(-1, kB), 0);  // nothing read yet
  ReadFlatFiles();
  std::ofstream(folder_ + "/bad.cmd") << "400 0\n300 0\n=\n";
  // A failed read also takes away the good delay table read just before, so the load below has
  // only one table left and sends nothing.
  EXPECT_EQ(commands_.ReadGroupDelayFile(folder_ + "/bad.cmd", kB), kReadNotAscending);
  EXPECT_EQ(commands_.SetReReception(-1, kB), 0);
  EXPECT_EQ(sender_.Attempts(), 0);
}

struct ExtremeCase {
  const char* name;
  const char* amplitude;   // contents of the amplitude file
  const char* groupDelay;  // contents of the group-delay file
  int16_t result;
};

std::ostream& operator<<(std::ostream& out, const ExtremeCase& c) { return out << c.name; }

class ExtremeCharacteristicTest : public ImpulseResponseLoadTest,
                                  public testing::WithParamInterface<ExtremeCase> {};

// Finite characteristics whose taps would carry no signal are not sent and fail the command: a
// module loaded with them would mute the channel while the load reported success.
TEST_P(ExtremeCharacteristicTest, TapsWithoutASignalAreNotSent) {
  const ExtremeCase& c = GetParam();
  std::ofstream(folder_ + "/x.cma") << c.amplitude;
  std::ofstream(folder_ + "/x.cmd") << c.groupDelay;
  ASSERT_EQ(commands_.ReadAmplitudeFile(folder_ + "/x.cma", kB), kReadOk);
  ASSERT_EQ(commands_.ReadGroupDelayFile(folder_ + "/x.cmd", kB), kReadOk);
  EXPECT_EQ(commands_.SetReReception(-1, kB), c.result);
  EXPECT_EQ(sender_.Frames(kB).size(), c.result == 1 ? 5u : 0u);
  EXPECT_EQ(records_.CurrentSettings[kB].FormFiltr_N, -1.0f) << "stored before it is sent";
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ExtremeCharacteristicTest,
    testing::Values(
        // 100 dB down: the largest tap is 0.13 of the word's unit, so every word is 0.
        ExtremeCase{"EveryWordZero", "300 106\n3400 106\n=\n", "300 0\n3400 0\n=\n", 0},
        ExtremeCase{"NoAmplitudeLeft", "300 1e30\n3400 1e30\n=\n", "300 0\n3400 0\n=\n", 0},
        ExtremeCase{"InfiniteGain", "300 -1e30\n3400 -1e30\n=\n", "300 0\n3400 0\n=\n", 0},
        ExtremeCase{"PhaseOverflows", "300 6\n3400 6\n=\n", "300 1e38\n3400 1e38\n=\n", 0},
        // 80 dB down still leaves words of a few units: sent.
        ExtremeCase{"WeakButAudible", "300 86\n3400 86\n=\n", "300 0\n3400 0\n=\n", 1}),
    [](const testing::TestParamInfo<ExtremeCase>& info) { return info.param.name; });

// Over the real link the emulated module ends up holding every tap, the peak at its sent index.
TEST_F(ImpulseResponseLoadTest, TheModuleHoldsEveryTapAfterTheLoad) {
  Rig wire({.moduleA = true, .moduleB = true, .start = RigStart::kLinkIdentified});
  ASSERT_EQ(wire.commands.ReadAmplitudeFile(folder_ + "/flat.cma", kB), kReadOk);
  ASSERT_EQ(wire.commands.ReadGroupDelayFile(folder_ + "/flat.cmd", kB), kReadOk);
  EXPECT_EQ(wire.commands.SetReReception(-1, kB), 1);
  const auto fir = wire.module[kB].State().fir;
  ASSERT_TRUE(fir.has_value());
  // Every tap index was written at least once, and the count of five blocks shows that none was
  // sent again.
  EXPECT_TRUE(fir->loaded.all());
  EXPECT_EQ(fir->blocks, 5);
  EXPECT_EQ(fir->taps[489], 13074);
}

}  // namespace
}  // namespace mirel::test
