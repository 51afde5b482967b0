// The comparisons the block handlers make before they apply: which fields count.
#include "mainwindow/settings_differ.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "commands/file_names.h"

namespace mirel {
namespace {

using Compare = bool (*)(const ChannelSettings&, const ChannelSettings&);

// A row changes one copy of a common starting record, and compare tells whether that change would
// make the block handler apply its settings.
struct DifferCase {
  const char* name;
  Compare compare;
  std::function<void(ChannelSettings&)> change;  // made to the new record only
  bool differs;
};

std::ostream& operator<<(std::ostream& out, const DifferCase& c) { return out << c.name; }

// Both records use the characteristic files flat.cma / flat.cmd unless a case changes it.
ChannelSettings FilesInUse(float sections) {
  ChannelSettings s;
  // A negative section count means that the characteristic files are in use, and only then do
  // their names count. The test below with 0 and 2 sections covers the other case.
  s.FormFiltr_N = sections;
  SetFileName(s.FormFiltrAmp_Name, "flat.cma");
  SetFileName(s.FormFiltrGrD_Name, "flat.cmd");
  return s;
}

// The changes start from a record with -1 sections. TheSectionCount therefore goes to -2, which
// keeps the files in use and varies the count alone. NegativeZeroEqualsZero requires a comparison
// by value, since -0.0 and 0.0 are equal as floats but differ in their bytes.
const DifferCase kCases[] = {
    {"NothingChanged", ImpairmentsDiffer, [](ChannelSettings&) {}, false},
    {"AnOffFlag", ImpairmentsDiffer, [](ChannelSettings& s) { s.Noise_Flag = 1; }, true},
    {"TheFirstValue", ImpairmentsDiffer, [](ChannelSettings& s) { s.Harm_1_dBm = -1; }, true},
    {"TheLastValue", ImpairmentsDiffer, [](ChannelSettings& s) { s.SimDelay_s = 0.5f; }, true},
    {"TheSectionCount", ImpairmentsDiffer, [](ChannelSettings& s) { s.FormFiltr_N = -2; }, true},
    {"DerivedDriftStepsDoNotCount", ImpairmentsDiffer,
     [](ChannelSettings& s) { s.AttLinPlusStep_s = s.AttLinMinusStep_s = 3; }, false},
    {"LineSettingsDoNotCount", ImpairmentsDiffer,
     [](ChannelSettings& s) {
       // Neither field belongs to the impairments, so changing both at once must still compare as
       // equal.
       s.Line_km = 2;
       s.RelayCode = 2;
     },
     false},
    {"NegativeZeroEqualsZero", ImpairmentsDiffer, [](ChannelSettings& s) { s.dF_Hz = -0.0f; },
     false},
    {"AmplitudeFileWhileFilesAreInUse", ImpairmentsDiffer,
     [](ChannelSettings& s) { SetFileName(s.FormFiltrAmp_Name, "other.cma"); }, true},
    {"GroupDelayFileWhileFilesAreInUse", ImpairmentsDiffer,
     [](ChannelSettings& s) { SetFileName(s.FormFiltrGrD_Name, "other.cmd"); }, true},
    {"RingingFrequency", RingSettingsDiffer, [](ChannelSettings& s) { s.Ring_Hz = 25; }, true},
    {"FeedVoltage", RingSettingsDiffer, [](ChannelSettings& s) { s.DC_V = 48; }, true},
    {"PolarityInversionAlone", RingSettingsDiffer, [](ChannelSettings& s) { s.DC_V_invert = 1; },
     true},
    {"TonesAreNoRingSettings", RingSettingsDiffer, [](ChannelSettings& s) { s.BUSY_Hz = 425; },
     false},
    {"RingBackTone", SignalSettingsDiffer, [](ChannelSettings& s) { s.Dial_Hz = 425; }, true},
    {"BusyPeriod", SignalSettingsDiffer, [](ChannelSettings& s) { s.BUSY_2_s = 1; }, true},
    {"FeedIsNoSignal", SignalSettingsDiffer, [](ChannelSettings& s) { s.DC_V = 48; }, false},
    {"NumberLength", PhoneNumberDiffers, [](ChannelSettings& s) { s.PhoneNumberLength = 1; }, true},
    {"DigitBeyondTheLengthDoesNotCount", PhoneNumberDiffers,
     [](ChannelSettings& s) { s.PhoneNumber[5] = 7; }, false},
};

class SettingsDifferTest : public testing::TestWithParam<DifferCase> {};

TEST_P(SettingsDifferTest, CountsItsFieldsOnly) {
  const ChannelSettings current = FilesInUse(-1);
  ChannelSettings updated = current;
  // Only the copy is changed, so whatever difference is found comes from the row.
  GetParam().change(updated);
  EXPECT_EQ(GetParam().compare(updated, current), GetParam().differs);
}

INSTANTIATE_TEST_SUITE_P(Fields, SettingsDifferTest, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<DifferCase>& info) {
                           // The row name becomes part of the test name, so it must be unique and
                           // hold only letters, digits and underscores.
                           return std::string(info.param.name);
                         });

TEST(SettingsDifferTest, FileNamesAreIgnoredWithBuiltInSections) {
  // Zero and a positive count both stand for built-in sections, so each must ignore the two file
  // names changed below.
  for (const float sections : {0.0f, 2.0f}) {
    const ChannelSettings current = FilesInUse(sections);
    ChannelSettings updated = current;
    SetFileName(updated.FormFiltrAmp_Name, "other.cma");
    SetFileName(updated.FormFiltrGrD_Name, "other.cmd");
    EXPECT_FALSE(ImpairmentsDiffer(updated, current)) << sections;
  }
}

TEST(SettingsDifferTest, NumbersCompareTheirDigits) {
  ChannelSettings current;
  // With length 3 the digits at 0 to 2 count. The 9 written at index 2 below is therefore the last
  // one that can make the numbers differ, while the table's digit at index 5 lies beyond a length
  // of 0.
  current.PhoneNumberLength = 3;
  current.PhoneNumber[0] = 2;
  ChannelSettings updated = current;
  EXPECT_FALSE(PhoneNumberDiffers(updated, current));
  updated.PhoneNumber[2] = 9;
  EXPECT_TRUE(PhoneNumberDiffers(updated, current));
  // A number longer than the record holds is compared on the digits held.
  current.PhoneNumberLength = updated.PhoneNumberLength = kPhoneNumberCapacity + 5;
  // The digits are made equal again, so only the excessive length, five above the capacity and the
  // same in both records, is left to test.
  updated.PhoneNumber[2] = current.PhoneNumber[2];
  EXPECT_FALSE(PhoneNumberDiffers(updated, current));
}

}  // namespace
}  // namespace mirel
