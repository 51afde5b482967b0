#include "settings/config_values.h"

#include "commands/channel_settings.h"
#include "platform/ini_file.h"
#include "platform/number_text.h"

namespace mirel {

float ReadDecimal(const std::string& file, const std::string& section, const char* key,
                  const char* defaultText) {
  return ParseDecimal(ReadIniString(file, section, key, defaultText));
}

std::string FirstCharacters(std::string_view utf8, std::size_t count) {
  std::size_t end = 0;
  for (std::size_t characters = 0; end < utf8.size(); ++end) {
    const bool continuation = (static_cast<unsigned char>(utf8[end]) & 0xC0) == 0x80;
    if (!continuation && characters++ == count) break;
  }
  return std::string(utf8.substr(0, end));
}

std::string SectionName(const char* pattern, int channel) {
  std::string name(pattern);
  const auto letter = name.find("%c");
  if (letter != std::string::npos) name.replace(letter, 2, 1, ChannelLetter(channel));
  return name;
}

bool WriteDecimal(const std::string& file, const std::string& section, const char* key,
                  const char* format, float value) {
  return WriteIniString(file, section, key, FormatC(format, static_cast<double>(value)));
}

bool WriteUnsigned(const std::string& file, const std::string& section, const char* key,
                   const char* format, int32_t value) {
  return WriteIniString(file, section, key, FormatC(format, static_cast<uint32_t>(value)));
}

}  // namespace mirel
