#include "settings/phst_settings.h"

#include <algorithm>
#include <cmath>

#include "commands/digit_code.h"
#include "commands/line_tables.h"
#include "commands/parameters.h"
#include "platform/ini_file.h"
#include "platform/number_text.h"
#include "settings/config_values.h"

namespace mirel {
namespace {

using namespace parameters;
using Cs = ChannelSettings;

constexpr const char* kSectionPattern = "PhSt%cSetting";
constexpr const char* kInvertKey = "DC_V_invert";
constexpr const char* kNumberKey = "PhoneNumber";
constexpr const char* kNumberMessage =
    "INI: АВАРИЯ! Телефонный номер (PhoneNumber) в INI-файле содержит запрещённые символы";

// Selects the test Accepted applies to a value: the parameter's file range, membership in the list
// of ring harmonics, or the range with a gap around zero.
enum class Check { kRange, kRingHarmonics, kFeed };

struct StationKey {
  const char* defaultText;
  Check check;
  const char* format;
  const Parameter& parameter;
  bool tone;  // kept in the other channel's record
  const char* message;
};

// The decimal keys in the order they are read and written; DC_V_invert follows DC_V and the
// number comes last.
constexpr StationKey kRingAndFeedKeys[] = {
    {"0.0", Check::kRange, "%.1f", kRing_Hz, false,
     "INI: АВАРИЯ! Частота звонка (Ring_Hz) в INI-файле вне разрешённого диапазона"},
    {"2.0", Check::kRingHarmonics, "%.1f", kRing_percent, false,
     "INI: АВАРИЯ! Коэффициент гармоник звонка (Ring_percent) в INI-файле вне разрешённого "
     "диапазона"},
    {"0.0", Check::kRange, "%.3f", kRing_1_s, false,
     "INI: АВАРИЯ! Длительность сигнала вызова (Ring_1_s) в INI-файле вне разрешённого "
     "диапазона"},
    {"0.0", Check::kRange, "%.3f", kRing_2_s, false,
     "INI: АВАРИЯ! Период сигнала вызова (Ring_2_s) в INI-файле вне разрешённого диапазона"},
    {"12.0", Check::kFeed, "%.1f", kDC_V, false,
     "INI: АВАРИЯ! Уровень сигнала вызова (DC_V) в INI-файле вне разрешённого диапазона"},
};

constexpr StationKey kToneKeys[] = {
    {"0.0", Check::kRange, "%.1f", kDial_Hz, true,
     "INI: АВАРИЯ! Частота сигнала вызова (Dial_Hz) в INI-файле вне разрешённого диапазона"},
    {"0.0", Check::kRange, "%.1f", kDial_dBm, true,
     "INI: АВАРИЯ! Уровень сигнала вызова (Dial_dBm) в INI-файле вне разрешённого диапазона"},
    {"0.0", Check::kRange, "%.1f", kDial_percent, true,
     "INI: АВАРИЯ! Коэффициент гармоник сигнала вызова (Dial_percent) в INI-файле вне "
     "разрешённого диапазона"},
    {"0.0", Check::kRange, "%.1f", kStan_Hz, true,
     "INI: АВАРИЯ! Частота сигнала ответа станции (Stan_Hz) в INI-файле вне разрешённого "
     "диапазона"},
    {"0.0", Check::kRange, "%.1f", kStan_dBm, true,
     "INI: АВАРИЯ! Уровень сигнала ответа станции (Stan_dBm) в INI-файле вне разрешённого "
     "диапазона"},
    {"0.0", Check::kRange, "%.1f", kStan_percent, true,
     "INI: АВАРИЯ! Коэффициент гармоник сигнала ответа станции (Stan_percent) в INI-файле вне "
     "разрешённого диапазона"},
    {"0.0", Check::kRange, "%.3f", kStan_s, true,
     "INI: АВАРИЯ! Время выдачи сигнала ответа станции (Stan_s) в INI-файле вне разрешённого "
     "диапазона"},
    {"0.0", Check::kRange, "%.1f", kBUSY_Hz, true,
     "INI: АВАРИЯ! Частота сигнала \"Занято\" (BUSY_Hz) в INI-файле вне разрешённого "
     "диапазона"},
    {"0.0", Check::kRange, "%.1f", kBUSY_dBm, true,
     "INI: АВАРИЯ! Уровень сигнала \"Занято\" (BUSY_dBm) в INI-файле вне разрешённого "
     "диапазона"},
    {"0.0", Check::kRange, "%.1f", kBUSY_percent, true,
     "INI: АВАРИЯ! Коэффициент гармоник сигнала \"Занято\" (BUSY_percent) в INI-файле вне "
     "разрешённого диапазона"},
    {"0.0", Check::kRange, "%.3f", kBUSY_1_s, true,
     "INI: АВАРИЯ! Длительность гудка сигнала \"Занято\" (BUSY_1_s) в INI-файле вне "
     "разрешённого диапазона"},
    {"0.0", Check::kRange, "%.3f", kBUSY_2_s, true,
     "INI: АВАРИЯ! Период сигнала \"Занято\" (BUSY_2_s) в INI-файле вне разрешённого "
     "диапазона"},
};

// Tests a value just read; LoadKeys turns false into the key's own message.
bool Accepted(const StationKey& key, float value) {
  switch (key.check) {
    case Check::kRange:
      return key.parameter.file.Contains(value);
    case Check::kRingHarmonics:
      // The comparison is exact, so a value lying between two permitted harmonics is refused
      // rather than rounded to the nearer one.
      return std::find(kRingHarmonics_percent.begin(), kRingHarmonics_percent.end(), value) !=
             kRingHarmonics_percent.end();
    case Check::kFeed:
      // Zero passes before the range is looked at; other values must be in range and at least
      // kFeedGap_V from zero on either side. With a gap of 5, for example, 0 passes while 3 and -3
      // are refused.
      return value == 0 || (key.parameter.file.Contains(value) && std::fabs(value) >= kFeedGap_V);
  }
  return false;
}

template <std::size_t N>
bool LoadKeys(SettingsContext& context, const StationKey (&keys)[N], const SectionReader& values) {
  for (const StationKey& key : keys) {
    const float value = values.Decimal(key.parameter.key, key.defaultText);
    context.Work().*key.parameter.field = value;
    if (!Accepted(key, value)) return context.Reject(key.message);
  }
  return true;
}

template <std::size_t N>
bool StoreKeys(const StationKey (&keys)[N], const Cs& own, const Cs& other,
               const std::string& section, IniFileEdit& file) {
  for (const StationKey& key : keys) {
    const Cs& record = key.tone ? other : own;
    if (!WriteDecimal(file, section, key.parameter.key, key.format, record.*key.parameter.field))
      return false;
  }
  return true;
}

// Turns the number's text into digit codes, one per character. A single character without a code
// refuses the whole number, and the length is set only after the last one has passed. A text with
// no characters gives length 0.
bool LoadPhoneNumber(SettingsContext& context, const SectionReader& values) {
  ChannelSettings& work = context.Work();
  const std::string number = values.Text(kNumberKey, "");
  int16_t count = 0;
  for (const char character : number) {
    const int16_t code = DigitCode(character);
    if (code == kNoDigitCode) return context.Reject(kNumberMessage);
    // Characters beyond the array's capacity are still checked for a code, but not stored.
    if (count < kPhoneNumberCapacity) work.PhoneNumber[count] = code;
    ++count;
  }
  work.PhoneNumberLength = count;
  return true;
}

// Starts from a std::string so that + joins text; adding a char to a bare literal would move a
// pointer instead.
std::string Prefix(int channel) { return std::string("ТС-") + ChannelLetter(channel) + ": "; }

// Shared by the ring-and-feed and the station-signal commands, so the text alone does not tell
// which of them failed.
constexpr const char* kStationFailed =
    "АВАРИЯ! Неудачная попытка задания параметров телефонной станции";

}  // namespace

bool LoadPhStSettings(SettingsContext& context, const std::string& section, const IniFile& file) {
  const SectionReader values(file, section);
  if (!LoadKeys(context, kRingAndFeedKeys, values)) return false;
  context.Work().DC_V_invert = static_cast<int16_t>(values.Integer(kInvertKey, 0));
  return LoadKeys(context, kToneKeys, values) && LoadPhoneNumber(context, values);
}

ApplyResult ApplyRingAndFeed(SettingsContext& context, Label& label, int channel) {
  const Cs& w = context.Work();
  const Cs& c = context.Current(channel);
  const bool nothingShown = label.Text().empty();
  const bool ringingDiffers = w.Ring_Hz != c.Ring_Hz || w.Ring_percent != c.Ring_percent ||
                              w.Ring_1_s != c.Ring_1_s || w.Ring_2_s != c.Ring_2_s;
  const bool feedDiffers = w.DC_V != c.DC_V || w.DC_V_invert != c.DC_V_invert;
  if (context.commands.SetRingAndFeed(w.Ring_Hz, w.Ring_percent, w.Ring_1_s, w.Ring_2_s, w.DC_V,
                                      w.DC_V_invert, channel) == 0) {
    return context.Alarm(Prefix(channel) + kStationFailed);
  }
  if (nothingShown || ringingDiffers) {
    context.Write(Prefix(channel) + FormatC("Параметры звонка заданы: %.1fГц\\%.1f%%\\%.3fс\\%.3fс",
                                            double{c.Ring_Hz}, double{c.Ring_percent},
                                            double{c.Ring_1_s}, double{c.Ring_2_s}));
  }
  if (feedDiffers) {
    context.Write(Prefix(channel) +
                  FormatC("Постоянное напряжение питания задано: %+.1f\\", double{c.DC_V}) +
                  (c.DC_V_invert != 0 ? "инверсия" : "нет инверсии"));
  }
  label.SetText(FormatC("%+.1f В", double{c.DC_V}));
  return ApplyResult::Done();
}

ApplyResult ApplyStationSignals(SettingsContext& context, int channel) {
  const int module = 1 - ChannelIndex(channel);
  const Cs& w = context.Work();
  const Cs& c = context.Current(module);
  const bool ringBackDiffers =
      w.Dial_Hz != c.Dial_Hz || w.Dial_dBm != c.Dial_dBm || w.Dial_percent != c.Dial_percent;
  const bool answerDiffers = w.Stan_Hz != c.Stan_Hz || w.Stan_dBm != c.Stan_dBm ||
                             w.Stan_percent != c.Stan_percent || w.Stan_s != c.Stan_s;
  const bool busyDiffers = w.BUSY_Hz != c.BUSY_Hz || w.BUSY_dBm != c.BUSY_dBm ||
                           w.BUSY_percent != c.BUSY_percent || w.BUSY_1_s != c.BUSY_1_s ||
                           w.BUSY_2_s != c.BUSY_2_s;
  if (context.commands.SetStationSignals(
          w.Dial_Hz, w.Dial_dBm, w.Dial_percent, w.Stan_Hz, w.Stan_dBm, w.Stan_percent, w.Stan_s,
          w.BUSY_Hz, w.BUSY_dBm, w.BUSY_percent, w.BUSY_1_s, w.BUSY_2_s, module) == 0) {
    return context.Alarm(Prefix(channel) + kStationFailed);
  }
  if (ringBackDiffers) {
    context.Write(Prefix(channel) +
                  FormatC("Параметры сигнала контроля вызова заданы: %.1fГц\\%.1fдБм\\%.1f%%",
                          double{c.Dial_Hz}, double{c.Dial_dBm}, double{c.Dial_percent}));
  }
  if (answerDiffers) {
    context.Write(Prefix(channel) + FormatC("Параметры сигнала \"ответ станции\" заданы: "
                                            "%.1fГц\\%.1fдБм\\%.1f%%\\%.3fс",
                                            double{c.Stan_Hz}, double{c.Stan_dBm},
                                            double{c.Stan_percent}, double{c.Stan_s}));
  }
  if (busyDiffers) {
    context.Write(Prefix(channel) + FormatC("Параметры сигнала \"занято\" заданы: "
                                            "%.1fГц\\%.1fдБм\\%.1f%%\\%.3fс\\%.3fс",
                                            double{c.BUSY_Hz}, double{c.BUSY_dBm},
                                            double{c.BUSY_percent}, double{c.BUSY_1_s},
                                            double{c.BUSY_2_s}));
  }
  return ApplyResult::Done();
}

ApplyResult ApplyPhoneNumber(SettingsContext& context, int channel) {
  const Cs& w = context.Work();
  if (context.commands.StorePhoneNumber(w.PhoneNumber, w.PhoneNumberLength, channel) == 0) {
    return context.Alarm(Prefix(channel) + "АВАРИЯ! Неудачная попытка задания телефонного номера");
  }
  context.Write(Prefix(channel) +
                "Телефонный номер задан: " + DialText(w.PhoneNumber, w.PhoneNumberLength));
  return ApplyResult::Done();
}

// Both records are copied before the first key is set, so the whole save works from these two
// snapshots.
bool StorePhStSettings(SettingsContext& context, int channel, IniFileEdit& file) {
  const Cs own = context.records.Snapshot(channel);
  const Cs other = context.records.Snapshot(1 - ChannelIndex(channel));
  const std::string section = SectionName(kSectionPattern, channel);
  // The && chain keeps the load's key order and skips everything after the first refusal. The
  // number's length is clamped to 0..kPhoneNumberCapacity, so DialText is never asked for more
  // codes than that.
  return StoreKeys(kRingAndFeedKeys, own, other, section, file) &&
         WriteUnsigned(file, section, kInvertKey, "%1u", own.DC_V_invert) &&
         StoreKeys(kToneKeys, own, other, section, file) &&
         file.Set(section, kNumberKey,
                  DialText(own.PhoneNumber,
                           std::clamp<int>(own.PhoneNumberLength, 0, kPhoneNumberCapacity)));
}

}  // namespace mirel
