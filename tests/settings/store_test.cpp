// Writing the channel sections: keys in order, from CurrentSettings, formats byte for byte.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>

#include "commands/file_names.h"
#include "settings/hyb_settings.h"
#include "settings/impairment_settings.h"
#include "settings/phst_settings.h"
#include "settings/rest_settings.h"
#include "support/ini_sections.h"
#include "support/rig.h"

namespace mirel::test {
namespace {

using Cs = ChannelSettings;

// A relative name, so it resolves against the current directory. Every store and read here uses
// this one file.
constexpr char kFile[] = "saved.ini";
// Indexes into CurrentSettings. The index also picks the letter in the section name: 0 gives
// [RestASetting], 1 gives [HybBSetting].
constexpr int kA = 0;
constexpr int kB = 1;

class StoreTest : public testing::Test {
 protected:
  // Returns a reference, so tests assign straight into the record that the store functions read.
  Cs& Current(int channel) { return rig_.records.CurrentSettings[channel]; }
  // One section set and written, as a save of that section alone does.
  bool Store(bool (*store)(SettingsContext&, int, IniFileEdit&), int channel) {
    // Each call gets its own edit object. The && skips Commit when the store function returns
    // false, so a false result can come from either step.
    IniFileEdit file(kFile);
    return store(rig_.context, channel, file) && file.Commit();
  }
  Rig rig_{{.folder = RigFolder::kFresh, .sender = RigSender::kRecording}};
};

TEST_F(StoreTest, ImpairmentSectionFromTheCommandedValues) {
  Cs& s = Current(kB);
  s.AttValue_dB = -6;
  // 12.25 is exact in binary, a true tie at one decimal, and it goes to the even digit: 12.2, not
  // 12.3.
  s.AttHit_dB = 12.25f;
  // The nearest float to 0.0005 lies slightly above it, so three decimals round up to 0.001
  // instead of down to 0.000.
  s.AttHit_1_s = 0.0005f;
  s.AttHit_2_s = 99999;
  s.AttLinLim_dB = 1.5f;
  s.AttLinPlus_dB_s = 0.123f;
  s.AttLinMinus_dB_s = 2000;
  s.Noise_2_dBm = -67;
  // Rounds to zero at one decimal but keeps its sign, hence -0.0 in the file.
  s.Noise_1_dBm = -0.04f;
  s.Noise_1_s = 1.5f;
  s.Noise_2_s = 3;
  // Flags are written inverted: 0 here becomes Noise_Flag=1, while Harm_Flag, set to 1 below,
  // becomes 0.
  s.Noise_Flag = 0;
  s.Harm_2_dBm = -60;
  s.Harm_Hz = 4000;
  s.Harm_1_dBm = -1;
  s.Harm_1_s = 0.25f;
  s.Harm_2_s = 0.5f;
  s.Harm_Flag = 1;
  s.Jitter_degree = 45;
  s.Jitter_Hz = 300;
  s.dF_Hz = -4000;
  s.FormFiltr_N = -1;
  SetFileName(s.FormFiltrAmp_Name, "a.cma");
  SetFileName(s.FormFiltrGrD_Name, "b.cmd");
  s.Pulse_2_dBm = 6;
  s.Pulse_Hz = 1000;
  s.Pulse_1_dBm = -40;
  s.Pulse_1_s = 0.001f;
  s.Pulse_2_s = 0.002f;
  s.Pulse_Flag = 0;
  s.PhHit_degree = -45;
  s.PhHit_s = 7;
  s.NonLin_percent = 5;
  s.SimDelay_s = 1.015f;
  rig_.records.WorkSettings.AttValue_dB = 9;  // never written: the section comes from the record
  ASSERT_TRUE(Store(StoreImpairmentSettings, kB));
  // Comparing the whole file also catches an extra key, a changed order or a bare line feed.
  // Levels and frequencies carry one decimal, times and slopes three.
  EXPECT_EQ(ReadFileBytes(kFile),
            "[SimBSetting]\r\n"
            "AttValue_dB=-6.0\r\n"
            "AttHit_dB=12.2\r\n"
            "AttHit_1_s=0.001\r\n"
            "AttHit_2_s=99999.000\r\n"
            "AttLinLim_dB=1.5\r\n"
            "AttLinPlus_dB_s=0.123\r\n"
            "AttLinMinus_dB_s=2000.000\r\n"
            "Noise_2_dBm=-67.0\r\n"
            "Noise_1_dBm=-0.0\r\n"
            "Noise_1_s=1.500\r\n"
            "Noise_2_s=3.000\r\n"
            "Noise_Flag=1\r\n"
            "Harm_2_dBm=-60.0\r\n"
            "Harm_Hz=4000.0\r\n"
            "Harm_1_dBm=-1.0\r\n"
            "Harm_1_s=0.250\r\n"
            "Harm_2_s=0.500\r\n"
            "Harm_Flag=0\r\n"
            "Jitter_degree=45.0\r\n"
            "Jitter_Hz=300.0\r\n"
            "dF_Hz=-4000.0\r\n"
            "FormFiltr_N=-1.0\r\n"
            "FormFiltrAmp_Name=a.cma\r\n"
            "FormFiltrGrD_Name=b.cmd\r\n"
            "Pulse_2_dBm=6.0\r\n"
            "Pulse_Hz=1000.0\r\n"
            "Pulse_1_dBm=-40.0\r\n"
            "Pulse_1_s=0.001\r\n"
            "Pulse_2_s=0.002\r\n"
            "Pulse_Flag=1\r\n"
            "PhHit_degree=-45.0\r\n"
            "PhHit_s=7.000\r\n"
            "NonLin_percent=5.0\r\n"
            "SimDelay_s=1.015\r\n");
}

// With FormFiltr_N at 3 the stored name still goes out, and a name that was not set leaves its key
// with nothing after the equals sign.
TEST_F(StoreTest, FileNamesAreWrittenAlsoForBuiltInSections) {
  Current(kA).FormFiltr_N = 3;
  SetFileName(Current(kA).FormFiltrAmp_Name, "old.cma");
  ASSERT_TRUE(Store(StoreImpairmentSettings, kA));
  // One search string spans three lines, so the keys must also be adjacent and in this order.
  EXPECT_NE(ReadFileBytes(kFile).find("FormFiltr_N=3.0\r\nFormFiltrAmp_Name=old.cma\r\n"
                                      "FormFiltrGrD_Name=\r\n"),
            std::string::npos);
}

TEST_F(StoreTest, RestSection) {
  Current(kA).InAttValue_dB = -7.5f;
  Current(kA).OutAttValue_dB = 60;
  Current(kA).Line_km = 0.5f;
  ASSERT_TRUE(Store(StoreRestSettings, kA));
  EXPECT_EQ(ReadFileBytes(kFile),
            "[RestASetting]\r\nInAttValue_dB=-7.5\r\nOutAttValue_dB=60.0\r\nLine_km=0.5\r\n");
}

TEST_F(StoreTest, HybSection) {
  // A whole number, written without a decimal point, unlike FormFiltr_N.
  Current(kB).Reflect_Code = 127;
  ASSERT_TRUE(Store(StoreHybSettings, kB));
  EXPECT_EQ(ReadFileBytes(kFile), "[HybBSetting]\r\nReflect_Code=127\r\n");
}

// The ringing, feed and number of subscriber A come from A's record, the tones A hears from B's.
TEST_F(StoreTest, StationSectionTakesTheTonesFromTheOtherRecord) {
  Cs& own = Current(kA);
  own.Ring_Hz = 25;
  own.Ring_percent = 6;
  own.Ring_1_s = 0.1f;
  own.Ring_2_s = 1000;
  own.DC_V = -80;
  // Written as an unsigned 32-bit number, so -1 becomes 2^32 - 1 = 4294967295.
  own.DC_V_invert = -1;
  // Codes, not characters: 1 and 2 stand for themselves, 11 is *, 12 is #, 0 is D, 10 is the digit
  // 0, and 13 to 15 are A to C. The result is 12*#D0ABC.
  const int16_t digits[] = {1, 2, 11, 12, 0, 10, 13, 14, 15};
  std::copy(std::begin(digits), std::end(digits), own.PhoneNumber);
  // Must match the number of codes copied above, as it sets how many are written.
  own.PhoneNumberLength = 9;
  own.Dial_Hz = 999;  // A's own record holds the tones B hears: not written here
  Cs& other = Current(kB);
  other.Dial_Hz = 425;
  other.Dial_dBm = -60;
  other.Dial_percent = 10;
  other.Stan_Hz = 50;
  other.Stan_dBm = 0;
  other.Stan_percent = 0.5f;
  other.Stan_s = 12.5f;
  other.BUSY_Hz = 1000;
  other.BUSY_dBm = -3.5f;
  other.BUSY_percent = 0;
  other.BUSY_1_s = 0.35f;
  other.BUSY_2_s = 0.7f;
  // A decoy: taking the length from B's record would cut the number to two characters.
  other.PhoneNumberLength = 2;
  ASSERT_TRUE(Store(StorePhStSettings, kA));
  EXPECT_EQ(ReadFileBytes(kFile),
            "[PhStASetting]\r\n"
            "Ring_Hz=25.0\r\n"
            "Ring_percent=6.0\r\n"
            "Ring_1_s=0.100\r\n"
            "Ring_2_s=1000.000\r\n"
            "DC_V=-80.0\r\n"
            "DC_V_invert=4294967295\r\n"
            "Dial_Hz=425.0\r\n"
            "Dial_dBm=-60.0\r\n"
            "Dial_percent=10.0\r\n"
            "Stan_Hz=50.0\r\n"
            "Stan_dBm=0.0\r\n"
            "Stan_percent=0.5\r\n"
            "Stan_s=12.500\r\n"
            "BUSY_Hz=1000.0\r\n"
            "BUSY_dBm=-3.5\r\n"
            "BUSY_percent=0.0\r\n"
            "BUSY_1_s=0.350\r\n"
            "BUSY_2_s=0.700\r\n"
            "PhoneNumber=12*#D0ABC\r\n");
}

// Every value with one decimal comes back as the same single-precision field.
TEST_F(StoreTest, OneDecimalValuesComeBackUnchanged) {
  // Counts in whole tenths, from -7.5 to 15.0, so no rounding error builds up from step to step.
  for (int tenths = -75; tenths <= 150; ++tenths) {
    // Both operands are exact, so the division gives the float nearest to the decimal value, the
    // same one that correct parsing of the written text yields.
    Current(kA).InAttValue_dB = static_cast<float>(tenths) / 10.0f;
    ASSERT_TRUE(Store(StoreRestSettings, kA));
    // Loading fills WorkSettings while storing reads CurrentSettings, so the check below compares
    // two separate records.
    ASSERT_TRUE(LoadRestSettings(rig_.context, "RestASetting", ReadIniFile(kFile)));
    ASSERT_EQ(rig_.records.WorkSettings.InAttValue_dB, Current(kA).InAttValue_dB) << tenths;
  }
}

TEST_F(StoreTest, ReadOnlyFileFailsEverySectionAndKeepsTheFile) {
  // Holds only the RestA section, so the stores below cover both changing an existing section and
  // adding a new one.
  const std::string before = "[RestASetting]\r\nLine_km=4.0\r\n";
  WriteFileBytes(kFile, before);
  // Clears write permission for the owner as well.
  chmod(kFile, 0444);
  EXPECT_FALSE(Store(StoreImpairmentSettings, kA));
  EXPECT_FALSE(Store(StoreRestSettings, kA));
  EXPECT_FALSE(Store(StoreHybSettings, kA));
  EXPECT_FALSE(Store(StorePhStSettings, kA));
  // Read after all four attempts, so a truncated or partly written file from any of them would
  // show.
  EXPECT_EQ(ReadFileBytes(kFile), before);
}

}  // namespace
}  // namespace mirel::test
