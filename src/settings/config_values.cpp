#include "settings/config_values.h"

#include "commands/channel_settings.h"
#include "platform/ini_file.h"
#include "platform/number_text.h"

namespace mirel {

SectionReader::SectionReader(const std::string& file, std::string section)
    : file_(ReadIniFile(file)), section_(std::move(section)) {}

std::string SectionReader::Text(const char* key, const std::string& defaultText) const {
  return file_.Find(section_, key).value_or(defaultText);
}

float SectionReader::Decimal(const char* key, const char* defaultText) const {
  return ParseDecimal(Text(key, defaultText));
}

int32_t SectionReader::Integer(const char* key, int32_t defaultValue) const {
  const std::optional<std::string> value = file_.Find(section_, key);
  return value ? ParseInteger(*value) : defaultValue;
}

std::string SectionName(const char* pattern, int channel) {
  std::string name(pattern);
  const auto letter = name.find("%c");
  if (letter != std::string::npos) name.replace(letter, 2, 1, ChannelLetter(channel));
  return name;
}

bool WriteDecimal(IniFileEdit& file, const std::string& section, const char* key,
                  const char* format, float value) {
  return file.Set(section, key, FormatC(format, static_cast<double>(value)));
}

bool WriteUnsigned(IniFileEdit& file, const std::string& section, const char* key,
                   const char* format, int32_t value) {
  return file.Set(section, key, FormatC(format, static_cast<uint32_t>(value)));
}

}  // namespace mirel
