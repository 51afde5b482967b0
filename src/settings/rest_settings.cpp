#include "settings/rest_settings.h"

#include "commands/line_tables.h"
#include "commands/parameters.h"
#include "platform/number_text.h"
#include "settings/config_values.h"

namespace mirel {
namespace {

constexpr const char* kSectionPattern = "Rest%cSetting";

struct RestKey {
  const Parameter& parameter;
  const char* message;
};

constexpr RestKey kInAttenuatorKey = {
    parameters::kInAttValue_dB,
    "INI: АВАРИЯ! Затухание предудлинителя (InAttValue_dB) в INI-файле вне разрешённого "
    "диапазона"};
constexpr RestKey kOutAttenuatorKey = {
    parameters::kOutAttValue_dB,
    "INI: АВАРИЯ! Затухание постудлинителя (OutAttValue_dB) в INI-файле вне разрешённого "
    "диапазона"};
constexpr RestKey kLineKey = {
    parameters::kLine_km,
    "INI: АВАРИЯ! Длина абонентской линии (Line_km) в INI-файле вне разрешённого диапазона"};
constexpr RestKey kKeys[] = {kInAttenuatorKey, kOutAttenuatorKey, kLineKey};

// The first allowed length that is not below length, or the longest.
float AllowedLength(float length_km) {
  for (const float allowed : kLineLengths_km) {
    if (!(allowed < length_km)) return allowed;
  }
  return kLineLengths_km.back();
}

// One attenuator: the change line only when the value differed and the command was taken.
ApplyResult ApplyAttenuator(SettingsContext& context, int channel, float ChannelSettings::*field,
                            int16_t (ModuleCommands::*command)(float, int), const char* device,
                            const char* changedText, const char* failedText, Label* label) {
  const std::string prefix = std::string(device) + "-" + ChannelLetter(channel) + ": ";
  const bool differed = context.Work().*field != context.Current(channel).*field;
  ApplyResult result = ApplyResult::Done();
  if ((context.commands.*command)(context.Work().*field, channel) == 0) {
    result = context.Alarm(prefix + failedText);
  } else if (differed) {
    context.Write(prefix + FormatC(changedText, double{context.Current(channel).*field}));
  }
  if (label != nullptr) label->SetText(FormatC("%.1f дБ", double{context.Current(channel).*field}));
  return result;
}

}  // namespace

bool LoadRestSettings(SettingsContext& context, const std::string& section, const IniFile& file) {
  const SectionReader values(file, section);
  ChannelSettings& work = context.Work();
  for (const RestKey* key : {&kInAttenuatorKey, &kOutAttenuatorKey}) {
    float& value = work.*key->parameter.field;
    value = values.Decimal(key->parameter.key, "0.0");
    if (!key->parameter.file.Contains(value)) return context.Reject(key->message);
  }
  const float length_km = values.Decimal(kLineKey.parameter.key, "0.0");
  if (!kLineKey.parameter.file.Contains(length_km)) return context.Reject(kLineKey.message);
  work.Line_km = AllowedLength(length_km);
  return true;
}

ApplyResult ApplyRestSettings(SettingsContext& context, Panel& panel, Label& label, int channel) {
  Label* outLabel = panel.NextLabel(label);
  Label* lineLabel = outLabel != nullptr ? panel.NextLabel(*outLabel) : nullptr;
  ApplyResult result = ApplyAttenuator(
      context, channel, &ChannelSettings::InAttValue_dB, &ModuleCommands::SetInAttenuator, "У1",
      "Затухание предудлинителя задано: %.1fдБ",
      "АВАРИЯ! Неудачная попытка задания затухания предудлинителя", &label);
  result += ApplyAttenuator(context, channel, &ChannelSettings::OutAttValue_dB,
                            &ModuleCommands::SetOutAttenuator, "У2",
                            "Затухание постудлинителя задано: %.1fдБ",
                            "АВАРИЯ! Неудачная попытка задания затухания постудлинителя", outLabel);

  const std::string prefix = std::string("АЛ-") + ChannelLetter(channel) + ": ";
  const float requested_km = context.Work().Line_km;
  const bool differed = requested_km != context.Current(channel).Line_km;
  if (context.commands.SetLineLength(requested_km, channel) == 0) {
    result += context.Alarm(prefix + "АВАРИЯ! Неудачная попытка задания длины абонентской линии");
  } else if (differed) {
    context.Write(prefix + (requested_km != 0
                                ? FormatC("Длина абонентской линии задана: %.1fкм",
                                          double{context.Current(channel).Line_km})
                                : std::string("Длина абонентской линии задана: 0.0км")));
  }
  if (lineLabel != nullptr) lineLabel->SetText(FormatC("%.1f км", double{requested_km}));
  return result;
}

bool StoreRestSettings(SettingsContext& context, int channel, IniFileEdit& file) {
  const ChannelSettings& current = context.Current(channel);
  const std::string section = SectionName(kSectionPattern, channel);
  for (const RestKey& key : kKeys) {
    if (!WriteDecimal(file, section, key.parameter.key, "%.1f", current.*key.parameter.field))
      return false;
  }
  return true;
}

}  // namespace mirel
