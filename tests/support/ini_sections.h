// Configuration files built from sections of keys, and sections whose values read well.
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace mirel::test {

// Keys of one section, in file order.
using IniSection = std::vector<std::pair<std::string, std::string>>;
struct NamedSection {
  std::string name;
  IniSection keys;
};

// The section with key set to value (added at the end when missing).
IniSection With(IniSection section, const std::string& key, const std::string& value);
IniSection Without(IniSection section, const std::string& key);

// Writes the sections as a configuration file with CR LF line ends.
void WriteIni(const std::string& file, const std::vector<NamedSection>& sections);

// Characteristic files that read well, created by ValidSections' users in the working folder.
inline constexpr char kAmplitudeFile[] = "flat.cma";
inline constexpr char kGroupDelayFile[] = "flat.cmd";
void WriteCharacteristicFiles();

// Sections whose every value is in range and is kept by the commands unchanged, so that an
// apply of what was loaded and stored loads and applies the same again.
IniSection ValidSimSection();
IniSection ValidRestSection();
IniSection ValidHybSection();
IniSection ValidPhStSection();
// All eight channel sections of a configuration, valid, channel B's values differing from A's.
std::vector<NamedSection> ValidChannelSections();

}  // namespace mirel::test
