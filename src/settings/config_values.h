// Reading and writing single values of the configuration file with the conventions every group
// shares: numbers read as text with a default, checks on the single-precision value with both
// bounds included, numbers written with printf formats and the point as decimal separator.
#pragma once

#include <cstdint>
#include <string>

#include "platform/ini_file.h"

namespace mirel {

// A configuration file read whole, once: a load takes every value from it, so that the values
// checked are the values applied, whatever happens to the file meanwhile.
struct ConfigurationText {
  std::string name;                    // the path it was read from, as protocol lines name it
  IniFile content;                     // without sections when the file could not be read
  FileFault fault = FileFault::kNone;  // why it could not be read
  std::string problem;                 // the fault's text ("no such file", ...)
};

// Reads the file at path (OpenRegularFile's rules).
ConfigurationText ReadConfiguration(const std::string& path, Links links = Links::kFollow);

// One section of a configuration file, for all its keys. Each value is what the platform's reads
// give: the text cut to 79 characters, or the default when the key is missing. The file must
// outlive the reader.
class SectionReader {
 public:
  SectionReader(const IniFile& file, std::string section);

  std::string Text(const char* key, const std::string& defaultText) const;
  // The decimal number the text begins with (0 for text that is not a number); "nan" and "inf"
  // read as not a number and infinite, so that no range takes them.
  float Decimal(const char* key, const char* defaultText) const;
  // The integer the text begins with, 32-bit and wrapping.
  int32_t Integer(const char* key, int32_t defaultValue) const;

 private:
  const IniFile& file_;
  std::string section_;
};

// A section name built from a pattern such as "Sim%cSetting" with the channel letter.
std::string SectionName(const char* pattern, int channel);

// Sets value formatted with format ("%.1f", "%.3f"); false when it was refused.
bool WriteDecimal(IniFileEdit& file, const std::string& section, const char* key,
                  const char* format, float value);
// Sets value formatted with format ("%u", "%1u") of its unsigned 32-bit form.
bool WriteUnsigned(IniFileEdit& file, const std::string& section, const char* key,
                   const char* format, int32_t value);

}  // namespace mirel
