#include "settings/config_values.h"

#include <strings.h>

#include <limits>
#include <optional>
#include <string_view>

#include "commands/channel_settings.h"
#include "platform/files.h"
#include "platform/ini_file.h"
#include "platform/number_text.h"

namespace mirel {
namespace {

// The words the C library reads as numbers that are not finite: "nan", "inf", "infinity" in any
// case, after blanks and a sign. A configuration value spelt so reads as what it names, so that
// its range check refuses it, as it refuses 1e400; read as plain text it would be 0 and pass.
std::optional<float> NonFiniteWord(std::string_view text) {
  size_t pos = text.find_first_not_of(" \t\n\v\f\r");
  if (pos == std::string_view::npos) return std::nullopt;
  const bool negative = text[pos] == '-';
  if (text[pos] == '-' || text[pos] == '+') ++pos;
  const auto startsWith = [&](std::string_view word) {
    return text.size() - pos >= word.size() &&
           strncasecmp(text.data() + pos, word.data(), word.size()) == 0;
  };
  if (startsWith("nan")) return std::numeric_limits<float>::quiet_NaN();
  if (startsWith("inf")) {
    return negative ? -std::numeric_limits<float>::infinity()
                    : std::numeric_limits<float>::infinity();
  }
  return std::nullopt;
}

}  // namespace

ConfigurationText ReadConfiguration(const std::string& path, Links links) {
  ConfigurationText text;
  text.name = path;
  OpenedFile opened;
  if (std::optional<std::string> bytes = ReadRegularFile(path, links, opened)) {
    text.content = IniFile(std::move(*bytes));
  } else {
    text.fault = opened.Fault();
    text.problem = opened.Problem();
  }
  return text;
}

SectionReader::SectionReader(const IniFile& file, std::string section)
    : file_(file), section_(std::move(section)) {}

std::string SectionReader::Text(const char* key, const std::string& defaultText) const {
  return file_.Find(section_, key).value_or(defaultText);
}

float SectionReader::Decimal(const char* key, const char* defaultText) const {
  const std::string text = Text(key, defaultText);
  return NonFiniteWord(text).value_or(ParseDecimal(text));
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
