// Reading and writing single values of the configuration file with the conventions every group
// shares: numbers read as text with a default, checks on the single-precision value with both
// bounds included, numbers written with printf formats and the point as decimal separator.
#pragma once

#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/ini_file.h"

namespace mirel {

// One section of a configuration file, read once for all its keys. Each value is what the
// platform's reads give: the text cut to 79 characters, or the default when the key is missing.
class SectionReader {
 public:
  SectionReader(const std::string& file, std::string section);

  std::string Text(const char* key, const std::string& defaultText) const;
  // The decimal number the text begins with (0 for text that is not a number).
  float Decimal(const char* key, const char* defaultText) const;
  // The integer the text begins with, 32-bit and wrapping.
  int32_t Integer(const char* key, int32_t defaultValue) const;

 private:
  IniFile file_;
  std::string section_;
};

// The first count characters of a UTF-8 text (all of it when it is shorter).
std::string FirstCharacters(std::string_view utf8, std::size_t count);

// A section name built from a pattern such as "Sim%cSetting" with the channel letter.
std::string SectionName(const char* pattern, int channel);

// Writes value formatted with format ("%.1f", "%.3f"); false when the write failed.
bool WriteDecimal(const std::string& file, const std::string& section, const char* key,
                  const char* format, float value);
// Writes value as "%u" of its unsigned 32-bit form.
bool WriteUnsigned(const std::string& file, const std::string& section, const char* key,
                   const char* format, int32_t value);

// The text of a NUL-terminated name field.
template <std::size_t N>
std::string_view FieldText(const char (&field)[N]) {
  std::size_t length = 0;
  while (length < N && field[length] != '\0') ++length;
  return std::string_view(field, length);
}

// Copies text into a name field, which it must fit with its terminator; false when it does not.
template <std::size_t N>
bool SetFieldText(char (&field)[N], std::string_view text) {
  if (text.size() >= N) return false;
  std::fill(std::begin(field), std::end(field), '\0');
  std::copy(text.begin(), text.end(), field);
  return true;
}

}  // namespace mirel
