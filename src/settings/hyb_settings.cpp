#include "settings/hyb_settings.h"

#include "commands/parameters.h"
#include "platform/ini_file.h"
#include "platform/number_text.h"
#include "settings/config_values.h"

namespace mirel {
namespace {

constexpr const char* kSectionPattern = "Hyb%cSetting";
constexpr const char* kCodeKey = "Reflect_Code";

}  // namespace

bool LoadHybSettings(SettingsContext& context, const std::string& section, const IniFile& file) {
  const auto code = static_cast<int16_t>(SectionReader(file, section).Integer(kCodeKey, 0));
  context.Work().Reflect_Code = code;
  if (!parameters::kReflect_Code.file.Contains(code)) {
    return context.Reject(
        "INI: АВАРИЯ! Код управления затуханием обратного перехода дифсистемы (Reflect_Code) в "
        "INI-файле вне разрешённого диапазона");
  }
  return true;
}

ApplyResult ApplyHybSettings(SettingsContext& context, Label& label, int channel) {
  const int16_t previous = context.Current(channel).Reflect_Code;
  const std::string prefix = std::string("ДФ-") + ChannelLetter(channel) + ": ";
  const int16_t& inForce = context.Current(channel).Reflect_Code;
  ApplyResult result = ApplyResult::Done();
  if (context.commands.SetHybridCode(context.Work().Reflect_Code, channel) == 0) {
    result = context.Alarm(prefix + "АВАРИЯ! Неудачная попытка задания кода затухания дифсистемы");
  } else if (inForce != previous) {
    context.Write(prefix +
                  FormatC("Код управления затуханием обратного перехода дифсистемы задано: %u",
                          static_cast<unsigned>(inForce)));
  }
  label.SetText(FormatC("%u", static_cast<unsigned>(inForce)));
  return result;
}

bool StoreHybSettings(SettingsContext& context, int channel, IniFileEdit& file) {
  return WriteUnsigned(file, SectionName(kSectionPattern, channel), kCodeKey, "%u",
                       context.Current(channel).Reflect_Code);
}

}  // namespace mirel
