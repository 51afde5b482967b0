// Reading the four kinds of channel section: range checks, defaults, conversions, and the close
// request that ends the program at the first value that fails.
#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <vector>

#include "commands/file_names.h"
#include "platform/cp1251.h"
#include "platform/number_text.h"
#include "settings/hyb_settings.h"
#include "settings/impairment_settings.h"
#include "settings/phst_settings.h"
#include "settings/rest_settings.h"
#include "support/ini_sections.h"
#include "support/rig.h"

namespace mirel::test {
namespace {

using Cs = ChannelSettings;

// Writes a configuration file with one channel section, loads it into the work settings and checks
// the stored values, the protocol lines and the number of close requests. Most tests start from a
// section in which every key is valid and change a single key, so the outcome can be put down to
// that key. Tables of cases drive the numeric ranges, non-finite texts, file names, flags, line
// lengths and phone numbers, and the range table feeds three suites. A load either passes silently
// or stops at the first bad key with one message and one close request.
constexpr char kFile[] = "mirel.ini";
// It is a whole number that fits in 16 bits, so both the decimal and the integer fields hold it
// exactly and can be compared with it.
constexpr float kUnread = -777;  // a value no key of the tests gives

// Selects the section name, the valid section, the loader and the last key read. A new kind needs
// a branch in each of the switches below.
enum class Kind { kSim, kRest, kHyb, kPhSt };

// The tests load the channel B sections. The same names begin the names of the generated test
// cases, so they may contain only letters, digits and underscores.
const char* SectionOf(Kind kind) {
  switch (kind) {
    case Kind::kSim:
      return "SimBSetting";
    case Kind::kRest:
      return "RestBSetting";
    case Kind::kHyb:
      return "HybBSetting";
    case Kind::kPhSt:
      return "PhStBSetting";
  }
  return "";
}

// The starting point for With and Without, which replace or drop one key. It must load without a
// message, or a test could fail on a key other than its own.
IniSection ValidSection(Kind kind) {
  switch (kind) {
    case Kind::kSim:
      return ValidSimSection();
    case Kind::kRest:
      return ValidRestSection();
    case Kind::kHyb:
      return ValidHybSection();
    case Kind::kPhSt:
      return ValidPhStSection();
  }
  return {};
}

// Each test gets its own rig in a fresh folder, so files, protocol lines and close requests start
// from nothing. Within one test they accumulate over repeated loads.
class LoadTest : public testing::Test {
 protected:
  // The characteristic files must exist before any load with a negative section count, since the
  // loader then looks for the files named in the section. The rig is a member and so is already
  // built, with its folder, when this body runs.
  LoadTest() { WriteCharacteristicFiles(); }

  // Writes the section as the file's only one and reads it.
  bool Load(Kind kind, const IniSection& keys) {
    // The file is written again for every load, so keys of an earlier load in the same test cannot
    // be found by a later one.
    WriteIni(kFile, {{SectionOf(kind), keys}});
    SettingsContext& context = rig_.context;
    const IniFile file = ReadIniFile(kFile);
    switch (kind) {
      case Kind::kSim:
        return LoadImpairmentSettings(context, SectionOf(kind), file);
      case Kind::kRest:
        return LoadRestSettings(context, SectionOf(kind), file);
      case Kind::kHyb:
        return LoadHybSettings(context, SectionOf(kind), file);
      case Kind::kPhSt:
        return LoadPhStSettings(context, SectionOf(kind), file);
    }
    return false;
  }

  // The field each kind reads last, to see whether reading went on after a failed key.
  static float LastField(Kind kind, const Cs& work) {
    // Must name the same field as LastKey below, otherwise the check that reading stopped would
    // look at the wrong place. The 16-bit fields convert to float without loss.
    switch (kind) {
      case Kind::kSim:
        return work.SimDelay_s;
      case Kind::kRest:
        return work.Line_km;
      case Kind::kHyb:
        return work.Reflect_Code;
      case Kind::kPhSt:
        return work.PhoneNumberLength;
    }
    return 0;
  }
  static std::string LastKey(Kind kind) {
    // Tells a test that its own key is the last one, in which case there is nothing after it that
    // could stay unread.
    switch (kind) {
      case Kind::kSim:
        return "SimDelay_s";
      case Kind::kRest:
        return "Line_km";
      case Kind::kHyb:
        return "Reflect_Code";
      case Kind::kPhSt:
        return "PhoneNumber";
    }
    return "";
  }
  static void MarkUnread(Cs& work) {
    // Marks the last field of all four kinds at once, so the caller need not say which kind it is
    // about to load.
    work.SimDelay_s = work.Line_km = kUnread;
    work.Reflect_Code = work.PhoneNumberLength = static_cast<int16_t>(kUnread);
  }

  // Looks at the whole test so far, so one call after several loads vouches for all of them.
  void ExpectLoaded() {
    EXPECT_EQ(rig_.Lines(), std::vector<std::string>{});
    EXPECT_EQ(rig_.closeRequests, 0);
  }
  // Expects exactly one line and one close request since the rig was built, so it suits tests with
  // a single failing load. It also checks that loading sends no command to the device.
  void ExpectClosedWith(const std::string& message) {
    EXPECT_EQ(rig_.Lines(), std::vector<std::string>{message});
    EXPECT_EQ(rig_.closeRequests, 1);
    EXPECT_TRUE(rig_.sender.Frames().empty());
  }

  Cs& Work() { return rig_.records.WorkSettings; }

  Rig rig_{{.folder = RigFolder::kFresh, .sender = RigSender::kRecording}};
};

// ---------------------------------------------------------------------------------------------
// Every numeric key: both bounds accepted, just outside either one refused with the key's message,
// and no key read after it.

struct RangeCase {
  // One numeric key with its limits as they would be written in the file, so that the conversion
  // from text is tested along with the range.
  Kind kind;
  const char* key;
  // Both limits belong to the range and must load.
  const char* low;
  const char* high;
  const char* below;  // nullptr: no lower bound
  // The nearest tried value beyond the upper limit. Every key has one, while the lower side can be
  // open.
  const char* above;
  const char* message;
  // A plain function pointer, which lambdas without captures convert to. Each one turns its field
  // into float, so decimal and 16-bit fields go through the same comparison.
  float (*field)(const Cs&);
};

// Lets the test framework print a case by its key.
std::ostream& operator<<(std::ostream& out, const RangeCase& c) { return out << c.key; }

// For AttValue_dB, -6 and 60 must load while -6.1 and 60.1 must fail. FormFiltr_N has no lower
// limit, so -1e30 stands in as its low value. Reflect_Code is an integer and is tried with -1 and
// 128. The row for DC_V covers only the positive band from 10 to 80; its zero and negative values,
// and the separate points of Ring_percent, are tested by StationPointTest.
const RangeCase kRangeCases[] = {
    {Kind::kSim, "AttValue_dB", "-6", "60", "-6.1", "60.1",
     "INI: АВАРИЯ! Установленное значение затухания ТЧ (AttValue_dB) в INI-файле вне разрешённого "
     "диапазона",
     [](const Cs& s) { return static_cast<float>(s.AttValue_dB); }},
    {Kind::kSim, "AttHit_dB", "0", "60", "-0.1", "60.1",
     "INI: АВАРИЯ! Величина скачка затухания ТЧ (AttHit_dB) в INI-файле вне разрешённого диапазона",
     [](const Cs& s) { return static_cast<float>(s.AttHit_dB); }},
    {Kind::kSim, "AttHit_1_s", "0", "99999", "-0.001", "99999.1",
     "INI: АВАРИЯ! Длительность скачка затухания ТЧ (AttHit_1_s) в INI-файле вне разрешённого "
     "диапазона",
     [](const Cs& s) { return static_cast<float>(s.AttHit_1_s); }},
    {Kind::kSim, "AttHit_2_s", "0", "99999", "-0.001", "99999.1",
     "INI: АВАРИЯ! Период скачка затухания ТЧ (AttHit_2_s) в INI-файле вне разрешённого диапазона",
     [](const Cs& s) { return static_cast<float>(s.AttHit_2_s); }},
    {Kind::kSim, "AttLinLim_dB", "0", "12", "-0.1", "12.1",
     "INI: АВАРИЯ! Предел линейного изменения затухания ТЧ (AttLinLim_dB) в INI-файле вне "
     "разрешённого диапазона",
     [](const Cs& s) { return static_cast<float>(s.AttLinLim_dB); }},
    {Kind::kSim, "AttLinPlus_dB_s", "0", "2000", "-0.001", "2000.001",
     "INI: АВАРИЯ! Скорость линейного увеличения затухания ТЧ (AttLinPlus_dB_s) в INI-файле вне "
     "разрешённого диапазона",
     [](const Cs& s) { return static_cast<float>(s.AttLinPlus_dB_s); }},
    {Kind::kSim, "AttLinMinus_dB_s", "0", "2000", "-0.001", "2000.001",
     "INI: АВАРИЯ! Скорость линейного уменьшения затухания ТЧ (AttLinMinus_dB_s) в INI-файле вне "
     "разрешённого диапазона",
     [](const Cs& s) { return static_cast<float>(s.AttLinMinus_dB_s); }},
    {Kind::kSim, "Noise_2_dBm", "-67", "0", "-67.1", "0.1",
     "INI: АВАРИЯ! Нормальный уровень шума ТЧ (Noise_2_dBm) в INI-файле вне разрешённого диапазона",
     [](const Cs& s) { return static_cast<float>(s.Noise_2_dBm); }},
    {Kind::kSim, "Noise_1_dBm", "-67", "0", "-67.1", "0.1",
     "INI: АВАРИЯ! Уровень всплеска шума ТЧ (Noise_1_dBm) в INI-файле вне разрешённого диапазона",
     [](const Cs& s) { return static_cast<float>(s.Noise_1_dBm); }},
    {Kind::kSim, "Noise_1_s", "0", "99999", "-0.001", "99999.1",
     "INI: АВАРИЯ! Длительность всплеска шума ТЧ (Noise_1_s) в INI-файле вне разрешённого "
     "диапазона",
     [](const Cs& s) { return static_cast<float>(s.Noise_1_s); }},
    {Kind::kSim, "Noise_2_s", "0", "99999", "-0.001", "99999.1",
     "INI: АВАРИЯ! Период всплеска шума ТЧ (Noise_2_s) в INI-файле вне разрешённого диапазона",
     [](const Cs& s) { return static_cast<float>(s.Noise_2_s); }},
    {Kind::kSim, "Harm_2_dBm", "-60", "0", "-60.1", "0.1",
     "INI: АВАРИЯ! Уровень гармонической помехи ТЧ (Harm_2_dBm) в INI-файле вне разрешённого "
     "диапазона",
     [](const Cs& s) { return static_cast<float>(s.Harm_2_dBm); }},
    {Kind::kSim, "Harm_Hz", "40", "4000", "39.9", "4000.1",
     "INI: АВАРИЯ! Частота гармонической помехи ТЧ (Harm_Hz) в INI-файле вне разрешённого "
     "диапазона",
     [](const Cs& s) { return static_cast<float>(s.Harm_Hz); }},
    {Kind::kSim, "Harm_1_dBm", "-60", "0", "-60.1", "0.1",
     "INI: АВАРИЯ! Уровень всплеска гармонической помехи ТЧ (Harm_1_dBm) в INI-файле вне "
     "разрешённого диапазона",
     [](const Cs& s) { return static_cast<float>(s.Harm_1_dBm); }},
    {Kind::kSim, "Harm_1_s", "0", "99999", "-0.001", "99999.1",
     "INI: АВАРИЯ! Длительность всплеска гармонической помехи ТЧ (Harm_1_s) в INI-файле вне "
     "разрешённого диапазона",
     [](const Cs& s) { return static_cast<float>(s.Harm_1_s); }},
    {Kind::kSim, "Harm_2_s", "0", "99999", "-0.001", "99999.1",
     "INI: АВАРИЯ! Период всплеска гармонической помехи ТЧ (Harm_2_s) в INI-файле вне разрешённого "
     "диапазона",
     [](const Cs& s) { return static_cast<float>(s.Harm_2_s); }},
    {Kind::kSim, "Jitter_degree", "0", "45", "-0.1", "45.1",
     "INI: АВАРИЯ! Установленное значение дрожания фазы ТЧ (Jitter_degree) в INI-файле вне "
     "разрешённого диапазона",
     [](const Cs& s) { return static_cast<float>(s.Jitter_degree); }},
    {Kind::kSim, "Jitter_Hz", "0", "300", "-0.1", "300.1",
     "INI: АВАРИЯ! Частота дрожания фазы ТЧ (Jitter_Hz) в INI-файле вне разрешённого диапазона",
     [](const Cs& s) { return static_cast<float>(s.Jitter_Hz); }},
    {Kind::kSim, "dF_Hz", "-4000", "4000", "-4000.1", "4000.1",
     "INI: АВАРИЯ! Установленное значение изменения частоты ТЧ (dF_Hz) в INI-файле вне "
     "разрешённого диапазона",
     [](const Cs& s) { return static_cast<float>(s.dF_Hz); }},
    {Kind::kSim, "FormFiltr_N", "-1e30", "12", nullptr, "12.1",
     "INI: АВАРИЯ! Количество переприёмных участков ТЧ (FormFiltr_N) в INI-файле вне разрешённого "
     "диапазона",
     [](const Cs& s) { return static_cast<float>(s.FormFiltr_N); }},
    {Kind::kSim, "Pulse_2_dBm", "-40", "6", "-40.1", "6.1",
     "INI: АВАРИЯ! Уровень импульсной помехи ТЧ (Pulse_2_dBm) в INI-файле вне разрешённого "
     "диапазона",
     [](const Cs& s) { return static_cast<float>(s.Pulse_2_dBm); }},
    {Kind::kSim, "Pulse_Hz", "0", "1000", "-0.1", "1000.1",
     "INI: АВАРИЯ! Частота следования импульсной помехи ТЧ (Pulse_Hz) в INI-файле вне разрешённого "
     "диапазона",
     [](const Cs& s) { return static_cast<float>(s.Pulse_Hz); }},
    {Kind::kSim, "Pulse_1_dBm", "-40", "6", "-40.1", "6.1",
     "INI: АВАРИЯ! Уровень всплеска импульсной помехи ТЧ (Pulse_1_dBm) в INI-файле вне "
     "разрешённого диапазона",
     [](const Cs& s) { return static_cast<float>(s.Pulse_1_dBm); }},
    {Kind::kSim, "Pulse_1_s", "0", "99999", "-0.001", "99999.1",
     "INI: АВАРИЯ! Длительность всплеска импульсной помехи ТЧ (Pulse_1_s) в INI-файле вне "
     "разрешённого диапазона",
     [](const Cs& s) { return static_cast<float>(s.Pulse_1_s); }},
    {Kind::kSim, "Pulse_2_s", "0", "99999", "-0.001", "99999.1",
     "INI: АВАРИЯ! Период всплеска импульсной помехи ТЧ (Pulse_2_s) в INI-файле вне разрешённого "
     "диапазона",
     [](const Cs& s) { return static_cast<float>(s.Pulse_2_s); }},
    {Kind::kSim, "PhHit_degree", "-45", "45", "-45.1", "45.1",
     "INI: АВАРИЯ! Значение скачка фазы ТЧ (PhHit_degree) в INI-файле вне разрешённого диапазона",
     [](const Cs& s) { return static_cast<float>(s.PhHit_degree); }},
    {Kind::kSim, "PhHit_s", "0", "99999", "-0.001", "99999.1",
     "INI: АВАРИЯ! Интервал времени между скачками фазы ТЧ (PhHit_s) в INI-файле вне разрешённого "
     "диапазона",
     [](const Cs& s) { return static_cast<float>(s.PhHit_s); }},
    {Kind::kSim, "NonLin_percent", "0", "5", "-0.1", "5.1",
     "INI: АВАРИЯ! Коэффициент нелинейных искажений ТЧ (NonLin_percent) в INI-файле вне "
     "разрешённого диапазона",
     [](const Cs& s) { return static_cast<float>(s.NonLin_percent); }},
    {Kind::kSim, "SimDelay_s", "0.016", "1.015", "0.0159", "1.0151",
     "INI: АВАРИЯ! Время чистой задержки ТЧ (SimDelay_s) в INI-файле вне разрешённого диапазона",
     [](const Cs& s) { return static_cast<float>(s.SimDelay_s); }},
    {Kind::kRest, "InAttValue_dB", "-7.5", "15", "-7.6", "15.1",
     "INI: АВАРИЯ! Затухание предудлинителя (InAttValue_dB) в INI-файле вне разрешённого диапазона",
     [](const Cs& s) { return static_cast<float>(s.InAttValue_dB); }},
    {Kind::kRest, "OutAttValue_dB", "-6", "60", "-6.1", "60.1",
     "INI: АВАРИЯ! Затухание постудлинителя (OutAttValue_dB) в INI-файле вне разрешённого "
     "диапазона",
     [](const Cs& s) { return static_cast<float>(s.OutAttValue_dB); }},
    {Kind::kRest, "Line_km", "0", "16", "-0.1", "16.1",
     "INI: АВАРИЯ! Длина абонентской линии (Line_km) в INI-файле вне разрешённого диапазона",
     [](const Cs& s) { return static_cast<float>(s.Line_km); }},
    {Kind::kHyb, "Reflect_Code", "0", "127", "-1", "128",
     "INI: АВАРИЯ! Код управления затуханием обратного перехода дифсистемы (Reflect_Code) в "
     "INI-файле вне разрешённого диапазона",
     [](const Cs& s) { return static_cast<float>(s.Reflect_Code); }},
    {Kind::kPhSt, "Ring_Hz", "20", "50", "19.9", "50.1",
     "INI: АВАРИЯ! Частота звонка (Ring_Hz) в INI-файле вне разрешённого диапазона",
     [](const Cs& s) { return static_cast<float>(s.Ring_Hz); }},
    {Kind::kPhSt, "Ring_1_s", "0.1", "1000", "0.099", "1000.001",
     "INI: АВАРИЯ! Длительность сигнала вызова (Ring_1_s) в INI-файле вне разрешённого диапазона",
     [](const Cs& s) { return static_cast<float>(s.Ring_1_s); }},
    {Kind::kPhSt, "Ring_2_s", "0.1", "1000", "0.099", "1000.001",
     "INI: АВАРИЯ! Период сигнала вызова (Ring_2_s) в INI-файле вне разрешённого диапазона",
     [](const Cs& s) { return static_cast<float>(s.Ring_2_s); }},
    {Kind::kPhSt, "DC_V", "10", "80", "9.9", "80.1",
     "INI: АВАРИЯ! Уровень сигнала вызова (DC_V) в INI-файле вне разрешённого диапазона",
     [](const Cs& s) { return static_cast<float>(s.DC_V); }},
    {Kind::kPhSt, "Dial_Hz", "50", "1000", "49.9", "1000.1",
     "INI: АВАРИЯ! Частота сигнала вызова (Dial_Hz) в INI-файле вне разрешённого диапазона",
     [](const Cs& s) { return static_cast<float>(s.Dial_Hz); }},
    {Kind::kPhSt, "Dial_dBm", "-60", "0", "-60.1", "0.1",
     "INI: АВАРИЯ! Уровень сигнала вызова (Dial_dBm) в INI-файле вне разрешённого диапазона",
     [](const Cs& s) { return static_cast<float>(s.Dial_dBm); }},
    {Kind::kPhSt, "Dial_percent", "0", "10", "-0.1", "10.1",
     "INI: АВАРИЯ! Коэффициент гармоник сигнала вызова (Dial_percent) в INI-файле вне разрешённого "
     "диапазона",
     [](const Cs& s) { return static_cast<float>(s.Dial_percent); }},
    {Kind::kPhSt, "Stan_Hz", "50", "1000", "49.9", "1000.1",
     "INI: АВАРИЯ! Частота сигнала ответа станции (Stan_Hz) в INI-файле вне разрешённого диапазона",
     [](const Cs& s) { return static_cast<float>(s.Stan_Hz); }},
    {Kind::kPhSt, "Stan_dBm", "-60", "0", "-60.1", "0.1",
     "INI: АВАРИЯ! Уровень сигнала ответа станции (Stan_dBm) в INI-файле вне разрешённого "
     "диапазона",
     [](const Cs& s) { return static_cast<float>(s.Stan_dBm); }},
    {Kind::kPhSt, "Stan_percent", "0", "10", "-0.1", "10.1",
     "INI: АВАРИЯ! Коэффициент гармоник сигнала ответа станции (Stan_percent) в INI-файле вне "
     "разрешённого диапазона",
     [](const Cs& s) { return static_cast<float>(s.Stan_percent); }},
    {Kind::kPhSt, "Stan_s", "0.1", "1000", "0.099", "1000.001",
     "INI: АВАРИЯ! Время выдачи сигнала ответа станции (Stan_s) в INI-файле вне разрешённого "
     "диапазона",
     [](const Cs& s) { return static_cast<float>(s.Stan_s); }},
    {Kind::kPhSt, "BUSY_Hz", "50", "1000", "49.9", "1000.1",
     "INI: АВАРИЯ! Частота сигнала \"Занято\" (BUSY_Hz) в INI-файле вне разрешённого диапазона",
     [](const Cs& s) { return static_cast<float>(s.BUSY_Hz); }},
    {Kind::kPhSt, "BUSY_dBm", "-60", "0", "-60.1", "0.1",
     "INI: АВАРИЯ! Уровень сигнала \"Занято\" (BUSY_dBm) в INI-файле вне разрешённого диапазона",
     [](const Cs& s) { return static_cast<float>(s.BUSY_dBm); }},
    {Kind::kPhSt, "BUSY_percent", "0", "10", "-0.1", "10.1",
     "INI: АВАРИЯ! Коэффициент гармоник сигнала \"Занято\" (BUSY_percent) в INI-файле вне "
     "разрешённого диапазона",
     [](const Cs& s) { return static_cast<float>(s.BUSY_percent); }},
    {Kind::kPhSt, "BUSY_1_s", "0.1", "1000", "0.099", "1000.001",
     "INI: АВАРИЯ! Длительность гудка сигнала \"Занято\" (BUSY_1_s) в INI-файле вне разрешённого "
     "диапазона",
     [](const Cs& s) { return static_cast<float>(s.BUSY_1_s); }},
    {Kind::kPhSt, "BUSY_2_s", "0.1", "1000", "0.099", "1000.001",
     "INI: АВАРИЯ! Период сигнала \"Занято\" (BUSY_2_s) в INI-файле вне разрешённого диапазона",
     [](const Cs& s) { return static_cast<float>(s.BUSY_2_s); }},
};

// Runs once for each row of the table, with a fresh rig each time.
class RangeTest : public LoadTest, public testing::WithParamInterface<RangeCase> {};

TEST_P(RangeTest, BothBoundsAreAccepted) {
  const RangeCase& c = GetParam();
  for (const char* bound : {c.low, c.high}) {
    SCOPED_TRACE(bound);
    // For FormFiltr_N the low value is negative, so the loader also checks the file names; they
    // are found because the fixture wrote the files.
    EXPECT_TRUE(Load(c.kind, With(ValidSection(c.kind), c.key, bound)));
    // The expected value comes from converting the same text, so the comparison can be exact. The
    // limits of Line_km, 0 and 16, are themselves allowed lengths and are not raised.
    EXPECT_EQ(c.field(Work()), ParseDecimal(bound));
  }
  ExpectLoaded();
}

INSTANTIATE_TEST_SUITE_P(AllKeys, RangeTest, testing::ValuesIn(kRangeCases),
                         [](const testing::TestParamInfo<RangeCase>& info) {
                           // Gives names such as SimBSetting_AttValue_dB. Section and key together
                           // are unique in the table, as the framework requires of test names.
                           return std::string(SectionOf(info.param.kind)) + "_" + info.param.key;
                         });

// Says which of the two outside values of a row a case uses.
enum class Side { kBelow, kAbove };

// Every side with a bound.
std::vector<std::tuple<RangeCase, Side>> OutsideCases() {
  // Gives two cases per row, or one where the lower side is open, as for FormFiltr_N.
  std::vector<std::tuple<RangeCase, Side>> cases;
  for (const RangeCase& c : kRangeCases) {
    if (c.below != nullptr) cases.emplace_back(c, Side::kBelow);
    cases.emplace_back(c, Side::kAbove);
  }
  return cases;
}

// Pairs a row with a side, so that each limit fails or passes as a test of its own.
class OutsideRangeTest : public LoadTest,
                         public testing::WithParamInterface<std::tuple<RangeCase, Side>> {};

TEST_P(OutsideRangeTest, EndsTheProgramWithTheKeysMessageAndReadsNoFurther) {
  const auto& [c, side] = GetParam();
  const char* outside = side == Side::kBelow ? c.below : c.above;
  // Must come before the load: a last field that still holds the mark afterwards proves that
  // reading stopped.
  MarkUnread(Work());
  EXPECT_FALSE(Load(c.kind, With(ValidSection(c.kind), c.key, outside)));
  ExpectClosedWith(c.message);
  const std::string key = c.key;
  // The line length is checked before it is raised to an allowed length and stored.
  if (key != "Line_km") {
    // The value is stored before it is checked, so the work record keeps a refused value such as
    // 60.1 after a failed load. Nobody may take the record as valid without looking at the result
    // of the load.
    EXPECT_EQ(c.field(Work()), ParseDecimal(outside)) << "stored first";
  }
  // When the bad key is itself the last one read, its field no longer holds the mark and says
  // nothing about reading on.
  if (key != LastKey(c.kind)) {
    EXPECT_EQ(LastField(c.kind, Work()), kUnread) << "read on";
  }
}

INSTANTIATE_TEST_SUITE_P(AllKeys, OutsideRangeTest, testing::ValuesIn(OutsideCases()),
                         [](const testing::TestParamInfo<std::tuple<RangeCase, Side>>& info) {
                           // Adds the side to the name, as in SimBSetting_AttValue_dB_Above,
                           // because both sides share section and key.
                           const RangeCase& c = std::get<0>(info.param);
                           return std::string(SectionOf(c.kind)) + "_" + c.key +
                                  (std::get<1>(info.param) == Side::kBelow ? "_Below" : "_Above");
                         });

// ---------------------------------------------------------------------------------------------
// Impairment sections.

struct MissingKeyCase {
  // A key whose absence alone must make a load fail.
  const char* key;
  // The same text as for a value out of range; the message does not tell a missing key from a bad
  // one.
  const char* message;
};

class MissingKeyTest : public LoadTest, public testing::WithParamInterface<MissingKeyCase> {};

// Their defaults lie outside their ranges, so these keys must be present.
TEST_P(MissingKeyTest, EndsTheProgramWithItsMessage) {
  // The default goes through the same check as a value from the file, so leaving the key out is
  // refused like a wrong number.
  EXPECT_FALSE(Load(Kind::kSim, Without(ValidSimSection(), GetParam().key)));
  ExpectClosedWith(GetParam().message);
}

INSTANTIATE_TEST_SUITE_P(
    DefaultsOutOfRange, MissingKeyTest,
    testing::Values(
        MissingKeyCase{"Harm_Hz",
                       "INI: АВАРИЯ! Частота гармонической помехи ТЧ (Harm_Hz) в INI-файле вне "
                       "разрешённого диапазона"},
        MissingKeyCase{"SimDelay_s",
                       "INI: АВАРИЯ! Время чистой задержки ТЧ (SimDelay_s) в INI-файле вне "
                       "разрешённого диапазона"}),
    [](const testing::TestParamInfo<MissingKeyCase>& info) { return info.param.key; });

TEST_F(LoadTest, TwoBadKeysReportOnlyTheFirst) {
  // 6 is above the limit of 5 for NonLin_percent and 61 above the limit of 60 for AttHit_dB. The
  // loader checks AttHit_dB earlier, so only its message appears.
  EXPECT_FALSE(
      Load(Kind::kSim, With(With(ValidSimSection(), "NonLin_percent", "6"), "AttHit_dB", "61")));
  ExpectClosedWith(
      "INI: АВАРИЯ! Величина скачка затухания ТЧ (AttHit_dB) в INI-файле вне разрешённого "
      "диапазона");
}

TEST_F(LoadTest, EmptySectionFailsAtHarmonicFrequency) {
  // Defaults carry the load past the keys before Harm_Hz, the first one whose default is refused.
  // SimDelay_s would fail too, but it is read last and never reached.
  EXPECT_FALSE(Load(Kind::kSim, {}));
  ExpectClosedWith(
      "INI: АВАРИЯ! Частота гармонической помехи ТЧ (Harm_Hz) в INI-файле вне разрешённого "
      "диапазона");
}

// A complete section rather than a key and a value, because these cases change up to two keys at
// once.
struct FileNameCase {
  const char* name;
  IniSection section;
  const char* message;  // nullptr: loads
};

std::ostream& operator<<(std::ostream& out, const FileNameCase& c) { return out << c.name; }

// The file names matter only when FormFiltr_N is negative; otherwise they are neither read nor
// checked.
class FileNameTest : public LoadTest, public testing::WithParamInterface<FileNameCase> {};

// Used for a name that is left out, names no file or is too long: the three cannot be told apart
// from the protocol.
constexpr char kAmplitudeMissing[] =
    "INI: АВАРИЯ! Файл характеристики АЧХ (FormFiltrAmp_Name) в INI-файле не найден";
constexpr char kGroupDelayMissing[] =
    "INI: АВАРИЯ! Файл характеристики ГВП (FormFiltrGrD_Name) в INI-файле не найден";
// The same text as the FormFiltr_N row of the range table, needed here to show that the count is
// checked before the names.
constexpr char kSectionCountMessage[] =
    "INI: АВАРИЯ! Количество переприёмных участков ТЧ (FormFiltr_N) в INI-файле вне разрешённого "
    "диапазона";

TEST_P(FileNameTest, NamesAreReadOnlyForNegativeCountsAndMustExist) {
  const FileNameCase& c = GetParam();
  // Nothing creates these two files, so the case that loads also shows that names already in the
  // record are not checked when the count is not negative.
  SetFileName(Work().FormFiltrAmp_Name, "before.cma");
  SetFileName(Work().FormFiltrGrD_Name, "before.cmd");
  const bool loaded = Load(Kind::kSim, c.section);
  if (c.message == nullptr) {
    EXPECT_TRUE(loaded);
    ExpectLoaded();
  } else {
    EXPECT_FALSE(loaded);
    ExpectClosedWith(c.message);
  }
}

// Covers a name left out, a missing file for each characteristic, a folder in place of a file, and
// a count of 13, which fails on the range before the absent file is looked for. The last case
// names two absent files and still loads, because its count is not negative.
INSTANTIATE_TEST_SUITE_P(
    Cases, FileNameTest,
    testing::Values(
        FileNameCase{"NegativeWithoutAmplitudeName",
                     Without(With(ValidSimSection(), "FormFiltr_N", "-1"), "FormFiltrAmp_Name"),
                     kAmplitudeMissing},
        FileNameCase{
            "NegativeNamingAMissingAmplitudeFile",
            With(With(ValidSimSection(), "FormFiltr_N", "-1"), "FormFiltrAmp_Name", "absent.cma"),
            kAmplitudeMissing},
        FileNameCase{
            "NegativeNamingAMissingGroupDelayFile",
            With(With(ValidSimSection(), "FormFiltr_N", "-1"), "FormFiltrGrD_Name", "absent.cmd"),
            kGroupDelayMissing},
        FileNameCase{"NegativeNamingAFolder",
                     With(With(ValidSimSection(), "FormFiltr_N", "-1"), "FormFiltrGrD_Name", "."),
                     kGroupDelayMissing},
        FileNameCase{
            "ThirteenSectionsFailBeforeTheNames",
            With(With(ValidSimSection(), "FormFiltr_N", "13"), "FormFiltrAmp_Name", "absent.cma"),
            kSectionCountMessage},
        FileNameCase{"PositiveCountIgnoresMissingFiles",
                     With(With(ValidSimSection(), "FormFiltrAmp_Name", "absent.cma"),
                          "FormFiltrGrD_Name", "absent.cmd"),
                     nullptr}),
    [](const testing::TestParamInfo<FileNameCase>& info) { return info.param.name; });

TEST_F(LoadTest, NamesOfExistingFilesAreTakenForNegativeCounts) {
  // An old name that must be replaced, so the check below cannot pass on what the record held
  // before.
  SetFileName(Work().FormFiltrAmp_Name, "before.cma");
  ASSERT_TRUE(Load(Kind::kSim, With(ValidSimSection(), "FormFiltr_N", "-1")));
  EXPECT_EQ(FileNameText(Work().FormFiltrAmp_Name), kAmplitudeFile);
  EXPECT_EQ(FileNameText(Work().FormFiltrGrD_Name), kGroupDelayFile);
  // The negative count is kept as it is; it is the mark that the characteristics come from files.
  EXPECT_EQ(Work().FormFiltr_N, -1.0f);
}

TEST_F(LoadTest, PositiveCountLeavesTheNamesAsTheyWere) {
  SetFileName(Work().FormFiltrAmp_Name, "before.cma");
  ASSERT_TRUE(Load(Kind::kSim, ValidSimSection()));
  // The valid section does name files, so finding the old name shows that those keys were passed
  // over.
  EXPECT_EQ(FileNameText(Work().FormFiltrAmp_Name), "before.cma");
}

// A name longer than the record's field (39 characters) cannot be kept: not found.
TEST_F(LoadTest, OverlongNameOfAnExistingFileIsNotFound) {
  // The name has 44 characters, 40 letters and the four of the extension, which is more than the
  // 39 the field holds.
  const std::string name = std::string(40, 'n') + ".cma";
  // The file really exists under this name, so only the length can be the reason for the refusal.
  WriteFileBytes(name, "= flat\r\n300 6\r\n3400 6\r\n=\r\n");
  EXPECT_FALSE(Load(Kind::kSim,
                    With(With(ValidSimSection(), "FormFiltr_N", "-1"), "FormFiltrAmp_Name", name)));
  ExpectClosedWith(kAmplitudeMissing);
}

// The field holds 39 characters of the configuration's code page, whatever their UTF-8 length.
TEST_F(LoadTest, RussianNamesAreCountedInCharacters) {
  // Tries both sides of the limit: 39 characters must load and 40 must not.
  for (const auto& [count, loads] : {std::pair{39, true}, std::pair{40, false}}) {
    SCOPED_TRACE(count);
    std::string name;
    // The letter takes two bytes in UTF-8 but one in the code page. With 35 letters the name has
    // 74 bytes in UTF-8 and still fits, because it counts as 39 characters.
    for (int i = 0; i < count - 4; ++i) name += "Ж";
    name += ".cma";
    WriteFileBytes(name, "= flat\r\n300 6\r\n3400 6\r\n=\r\n");
    // Set again in each pass, so that the second does not start with the name the first one
    // loaded.
    SetFileName(Work().FormFiltrAmp_Name, "before.cma");
    // The count would otherwise run on from the previous pass, and each pass is to be judged
    // alone.
    rig_.closeRequests = 0;
    const bool loaded = Load(Kind::kSim, With(With(ValidSimSection(), "FormFiltr_N", "-1"),
                                              "FormFiltrAmp_Name", Utf8ToCp1251(name)));
    // The file is created under the UTF-8 name while the section holds the converted one, so
    // loading succeeds only if the loader converts back before looking for the file.
    EXPECT_EQ(loaded, loads);
    EXPECT_EQ(rig_.closeRequests, loads ? 0 : 1);
    // An overlong name is not cut to fit: the record keeps its previous name.
    EXPECT_EQ(FileNameText(Work().FormFiltrAmp_Name), loads ? name : "before.cma");
  }
  // One line for both passes together, which must come from the name of 40 characters.
  EXPECT_EQ(rig_.Lines(), std::vector<std::string>{kAmplitudeMissing});
}

struct FlagCase {
  // The text as written in the section, where any number other than zero means switched on.
  const char* value;  // nullptr: key missing
  // The stored value has the opposite sense: 1 means off and 0 means on.
  int16_t offFlag;
};

class FlagTest : public LoadTest, public testing::WithParamInterface<FlagCase> {};

// The keys hold switched-on flags, the record off flags.
TEST_P(FlagTest, KeyValuesAreInverted) {
  // Pointers to members let one loop cover the three flags. Each pass loads a section in which
  // only this flag was changed or dropped.
  for (const auto& [key, field] :
       {std::pair{"Noise_Flag", &Cs::Noise_Flag}, std::pair{"Harm_Flag", &Cs::Harm_Flag},
        std::pair{"Pulse_Flag", &Cs::Pulse_Flag}}) {
    SCOPED_TRACE(key);
    const IniSection section = GetParam().value == nullptr
                                   ? Without(ValidSimSection(), key)
                                   : With(ValidSimSection(), key, GetParam().value);
    ASSERT_TRUE(Load(Kind::kSim, section));
    EXPECT_EQ(Work().*field, GetParam().offFlag);
  }
}

// 65536 must give 0, that is, on, although its low 16 bits are all zero, so the value has to be
// compared with zero before it is narrowed. Text without digits counts as 0 and, like a missing
// key, gives off.
INSTANTIATE_TEST_SUITE_P(Values, FlagTest,
                         testing::Values(FlagCase{"0", 1}, FlagCase{"1", 0}, FlagCase{"7", 0},
                                         FlagCase{"-1", 0}, FlagCase{"65536", 0}, FlagCase{"on", 1},
                                         FlagCase{nullptr, 1}));

// ---------------------------------------------------------------------------------------------
// Attenuator and line sections.

struct LineCase {
  // The length as written in the section.
  const char* value;
  // The length expected in the record, in kilometres, after it has been raised.
  float loaded_km;
};

class LineLengthTest : public LoadTest, public testing::WithParamInterface<LineCase> {};

TEST_P(LineLengthTest, IsRaisedToTheNextAllowedLength) {
  // The range check passes first; only then is the length raised and stored.
  ASSERT_TRUE(Load(Kind::kRest, With(ValidRestSection(), "Line_km", GetParam().value)));
  EXPECT_EQ(Work().Line_km, GetParam().loaded_km);
  ExpectLoaded();
}

// Lengths go up, not to the nearest: 0.2 becomes 0.5 although 0 is closer, 0.51 becomes 1 and 3
// becomes 4. Allowed lengths such as 0.5 and 16 stay unchanged, and text without a number gives 0.
INSTANTIATE_TEST_SUITE_P(Lengths, LineLengthTest,
                         testing::Values(LineCase{"0", 0}, LineCase{"0.2", 0.5f},
                                         LineCase{"0.3", 0.5f}, LineCase{"0.5", 0.5f},
                                         LineCase{"0.51", 1}, LineCase{"3", 4}, LineCase{"5", 6},
                                         LineCase{"15", 16}, LineCase{"16", 16},
                                         LineCase{"km", 0}));

TEST_F(LoadTest, LineLengthAboveSixteenFails) {
  // 16.5 has no allowed length above it; it is refused by the range check and not lowered to 16.
  EXPECT_FALSE(Load(Kind::kRest, With(ValidRestSection(), "Line_km", "16.5")));
  ExpectClosedWith(
      "INI: АВАРИЯ! Длина абонентской линии (Line_km) в INI-файле вне разрешённого диапазона");
}

// The words that name numbers that are not finite fail every decimal key's check, as 1e400 does;
// read as text they would be 0 and pass where 0 is in range. (The hybrid code is an integer,
// where a text without digits is 0.)
struct NonFiniteText {
  // Becomes the last part of the test name, so it holds letters only, unlike the text.
  const char* name;
  // Goes into the section as it stands; the samples mix upper and lower case to show that the
  // spelling does not matter.
  const char* text;
};

std::vector<std::tuple<RangeCase, NonFiniteText>> NonFiniteCases() {
  std::vector<std::tuple<RangeCase, NonFiniteText>> cases;
  for (const RangeCase& c : kRangeCases) {
    // The hybrid code is read as an integer, so these words would become 0, which is in range, and
    // the load would pass.
    if (c.kind == Kind::kHyb) continue;
    // Comparisons with NaN are false, so a check written as below the minimum or above the maximum
    // would let it through. This case guards against such a form.
    cases.emplace_back(c, NonFiniteText{"NaN", "nan"});
    cases.emplace_back(c, NonFiniteText{"Inf", "INF"});
    // A key without a lower bound takes any negative number (-1e400 too).
    if (c.below != nullptr) cases.emplace_back(c, NonFiniteText{"MinusInfinity", " -Infinity"});
  }
  return cases;
}

// Crosses the range table with the words, so a key added to the table is covered here without
// further work.
class NonFiniteValueTest
    : public LoadTest,
      public testing::WithParamInterface<std::tuple<RangeCase, NonFiniteText>> {};

TEST_P(NonFiniteValueTest, IsOutOfRange) {
  const auto& [c, text] = GetParam();
  EXPECT_FALSE(Load(c.kind, With(ValidSection(c.kind), c.key, text.text)));
  // The message is the one for an ordinary value out of range.
  ExpectClosedWith(c.message);
}

// Joins section, key and word, as in RestBSetting_Line_km_NaN; without the word, the cases of one
// key would share a name.
std::string NonFiniteName(
    const testing::TestParamInfo<std::tuple<RangeCase, NonFiniteText>>& info) {
  const RangeCase& c = std::get<0>(info.param);
  return std::string(SectionOf(c.kind)) + "_" + c.key + "_" + std::get<1>(info.param).name;
}

INSTANTIATE_TEST_SUITE_P(AllDecimalKeys, NonFiniteValueTest, testing::ValuesIn(NonFiniteCases()),
                         NonFiniteName);

// ---------------------------------------------------------------------------------------------
// Station sections: the two keys with point sets, the number.

struct PointCase {
  // Either Ring_percent or DC_V; the test below treats any key other than DC_V as Ring_percent.
  const char* key;
  const char* value;
  // Whether the load must pass with this value; if not, exactly one close request is expected.
  bool accepted;
};

std::ostream& operator<<(std::ostream& out, const PointCase& c) {
  return out << c.key << "=" << c.value;
}

// Covers the two keys whose allowed values do not form one interval, which a pair of limits cannot
// describe.
class StationPointTest : public LoadTest, public testing::WithParamInterface<PointCase> {};

TEST_P(StationPointTest, AcceptsOnlyItsPoints) {
  const PointCase& c = GetParam();
  EXPECT_EQ(Load(Kind::kPhSt, With(ValidPhStSection(), c.key, c.value)), c.accepted);
  EXPECT_EQ(rig_.closeRequests, c.accepted ? 0 : 1);
  if (c.accepted) {
    // Picks the field that belongs to the key, so that one comparison serves both.
    const float Cs::*field = std::string(c.key) == "DC_V" ? &Cs::DC_V : &Cs::Ring_percent;
    EXPECT_EQ(Work().*field, ParseDecimal(c.value));
  }
}

INSTANTIATE_TEST_SUITE_P(
    Points, StationPointTest,
    testing::Values(PointCase{"Ring_percent", "2", true}, PointCase{"Ring_percent", "3", true},
                    PointCase{"Ring_percent", "4", true}, PointCase{"Ring_percent", "6", true},
                    PointCase{"Ring_percent", "2.5", false}, PointCase{"Ring_percent", "5", false},
                    PointCase{"Ring_percent", "1", false}, PointCase{"Ring_percent", "7", false},
                    PointCase{"DC_V", "0", true}, PointCase{"DC_V", "5", false},
                    PointCase{"DC_V", "-9.9", false}, PointCase{"DC_V", "-10", true},
                    PointCase{"DC_V", "-48", true}, PointCase{"DC_V", "80", true},
                    PointCase{"DC_V", "-80", true}, PointCase{"DC_V", "-80.1", false},
                    PointCase{"DC_V", "80.1", false}, PointCase{"DC_V", "nan", false},
                    PointCase{"Ring_percent", "inf", false}));

TEST_F(LoadTest, MissingStationKeysWithInRangeDefaultsLoad) {
  ASSERT_TRUE(
      Load(Kind::kPhSt,
           Without(Without(Without(ValidPhStSection(), "Ring_percent"), "DC_V"), "PhoneNumber")));
  // The default is one of the four allowed points, so the check lets it pass.
  EXPECT_EQ(Work().Ring_percent, 2.0f);
  // 12 V lies inside the band from 10 to 80.
  EXPECT_EQ(Work().DC_V, 12.0f);
  // A missing number is no error; it loads as a number without digits.
  EXPECT_EQ(Work().PhoneNumberLength, 0);
}

TEST_F(LoadTest, PolarityInversionKeepsSixteenBits) {
  // 65537 is 65536 + 1, so its low 16 bits leave 1.
  ASSERT_TRUE(Load(Kind::kPhSt, With(ValidPhStSection(), "DC_V_invert", "65537")));
  EXPECT_EQ(Work().DC_V_invert, 1);
  ASSERT_TRUE(Load(Kind::kPhSt, With(ValidPhStSection(), "DC_V_invert", "-1")));
  // The value is not reduced to 0 or 1: -1 stays -1, and code that reads the field must be ready
  // for values other than 1.
  EXPECT_EQ(Work().DC_V_invert, -1);
}

// A phone number as text together with the codes it must be turned into.
struct NumberCase {
  const char* name;
  std::string text;
  std::vector<int16_t> codes;  // stored codes; the count may be larger
  // The stored length, which counts all characters of the text, including one that found no room.
  int16_t count;
};

std::ostream& operator<<(std::ostream& out, const NumberCase& c) { return out << c.name; }

class PhoneNumberTest : public LoadTest, public testing::WithParamInterface<NumberCase> {};

TEST_P(PhoneNumberTest, EachCharacterBecomesItsCode) {
  const NumberCase& c = GetParam();
  ASSERT_TRUE(Load(Kind::kPhSt, With(ValidPhStSection(), "PhoneNumber", c.text)));
  EXPECT_EQ(Work().PhoneNumberLength, c.count);
  // Compares only as many codes as the case lists. For 31 characters that is 30, which keeps the
  // comparison inside the record's array.
  EXPECT_EQ(std::vector<int16_t>(Work().PhoneNumber, Work().PhoneNumber + c.codes.size()), c.codes);
  ExpectLoaded();
}

// Digits 1 to 9 keep their value and the digit 0 becomes 10, because code 0 belongs to D. The star
// is 11, the hash 12, and A, B and C are 13, 14 and 15. Thus ABCD0 gives 13, 14, 15, 0, 10. The
// number of 31 characters still loads; its length is refused only when it is applied.
INSTANTIATE_TEST_SUITE_P(
    Numbers, PhoneNumberTest,
    testing::Values(NumberCase{"DigitsStarHash", "12*#", {1, 2, 11, 12}, 4},
                    NumberCase{"LettersAndZero", "ABCD0", {13, 14, 15, 0, 10}, 5},
                    NumberCase{"Empty", "", {}, 0},
                    NumberCase{"Thirty", std::string(30, '9'), std::vector<int16_t>(30, 9), 30},
                    // Counted but not stored beyond the record's 30 digits.
                    NumberCase{"ThirtyOne", std::string(30, '7') + "1", std::vector<int16_t>(30, 7),
                               31}),
    [](const testing::TestParamInfo<NumberCase>& info) { return info.param.name; });

TEST_F(LoadTest, NumberWithACharacterThatCannotBeDialledFails) {
  // A lower-case letter, a space and a hyphen are refused as well, so a number written with
  // separators does not load.
  for (const char* number : {"12a", "1 2", "12-3", "\xD0\x90"}) {  // the last: Cyrillic А
    SCOPED_TRACE(number);
    Rig& rig = rig_;
    // Four loads fail in one test, so each is measured by the increase in close requests and by
    // the last protocol line, not by totals.
    const int closesBefore = rig.closeRequests;
    EXPECT_FALSE(Load(Kind::kPhSt, With(ValidPhStSection(), "PhoneNumber", number)));
    EXPECT_EQ(rig.closeRequests, closesBefore + 1);
    EXPECT_EQ(rig.Lines().back(),
              "INI: АВАРИЯ! Телефонный номер (PhoneNumber) в INI-файле содержит запрещённые "
              "символы");
  }
}

// ---------------------------------------------------------------------------------------------
// Hybrid sections: an integer kept in 16 bits.

TEST_F(LoadTest, HybridCodeKeepsTheLowSixteenBits) {
  // 65663 is 65536 + 127 and loads as 127, so the value is narrowed to 16 bits before the range
  // check; checked first, it would be refused as above 127. Reading stops at the first character
  // that is not a digit, so 77abc gives 77 and abc gives 0.
  for (const auto& [text, code] : {std::pair{"65536", 0}, std::pair{"65663", 127},
                                   std::pair{"77abc", 77}, std::pair{"abc", 0}}) {
    SCOPED_TRACE(text);
    ASSERT_TRUE(Load(Kind::kHyb, {{"Reflect_Code", text}}));
    EXPECT_EQ(Work().Reflect_Code, code);
  }
  // The key may be missing: the default of 0 is in range, so an empty hybrid section loads.
  ASSERT_TRUE(Load(Kind::kHyb, {}));
  EXPECT_EQ(Work().Reflect_Code, 0);
  // Vouches for all five loads of this test at once.
  ExpectLoaded();
}

}  // namespace
}  // namespace mirel::test
