#include "support/ini_sections.h"

#include <algorithm>

#include "support/temp_dir.h"

namespace mirel::test {

IniSection With(IniSection section, const std::string& key, const std::string& value) {
  const auto found = std::find_if(section.begin(), section.end(),
                                  [&](const auto& entry) { return entry.first == key; });
  if (found != section.end()) {
    found->second = value;
  } else {
    section.emplace_back(key, value);
  }
  return section;
}

IniSection Without(IniSection section, const std::string& key) {
  std::erase_if(section, [&](const auto& entry) { return entry.first == key; });
  return section;
}

void WriteIni(const std::string& file, const std::vector<NamedSection>& sections) {
  std::string text;
  for (const NamedSection& section : sections) {
    text += "[" + section.name + "]\r\n";
    for (const auto& [key, value] : section.keys) text += key + "=" + value + "\r\n";
  }
  WriteFileBytes(file, text);
}

void WriteCharacteristicFiles() {
  WriteFileBytes(kAmplitudeFile, "= flat 6 dB\r\n300 6\r\n3400 6\r\n=\r\n");
  WriteFileBytes(kGroupDelayFile, "= no delay\r\n300 0\r\n3400 0\r\n=\r\n");
}

IniSection ValidSimSection() {
  return {{"AttValue_dB", "3.0"},
          {"AttHit_dB", "6.0"},
          {"AttHit_1_s", "0.500"},
          {"AttHit_2_s", "2.000"},
          {"AttLinLim_dB", "0.0"},
          {"AttLinPlus_dB_s", "0.000"},
          {"AttLinMinus_dB_s", "0.000"},
          {"Noise_2_dBm", "-40.0"},
          {"Noise_1_dBm", "-30.0"},
          {"Noise_1_s", "0.200"},
          {"Noise_2_s", "1.000"},
          {"Noise_Flag", "1"},
          {"Harm_2_dBm", "-50.0"},
          {"Harm_Hz", "1000.0"},
          {"Harm_1_dBm", "-45.0"},
          {"Harm_1_s", "0.100"},
          {"Harm_2_s", "1.000"},
          {"Harm_Flag", "1"},
          {"Jitter_degree", "5.0"},
          {"Jitter_Hz", "50.0"},
          {"dF_Hz", "10.0"},
          {"FormFiltr_N", "2.0"},
          {"FormFiltrAmp_Name", kAmplitudeFile},
          {"FormFiltrGrD_Name", kGroupDelayFile},
          {"Pulse_2_dBm", "-20.0"},
          {"Pulse_Hz", "100.0"},
          {"Pulse_1_dBm", "-10.0"},
          {"Pulse_1_s", "0.010"},
          {"Pulse_2_s", "0.100"},
          {"Pulse_Flag", "1"},
          {"PhHit_degree", "10.0"},
          {"PhHit_s", "5.000"},
          {"NonLin_percent", "1.0"},
          {"SimDelay_s", "0.100"}};
}

IniSection ValidRestSection() {
  return {{"InAttValue_dB", "1.5"}, {"OutAttValue_dB", "3.0"}, {"Line_km", "2.0"}};
}

IniSection ValidHybSection() { return {{"Reflect_Code", "64"}}; }

IniSection ValidPhStSection() {
  return {{"Ring_Hz", "25.0"},     {"Ring_percent", "3.0"}, {"Ring_1_s", "1.000"},
          {"Ring_2_s", "5.000"},   {"DC_V", "-48.0"},       {"DC_V_invert", "0"},
          {"Dial_Hz", "425.0"},    {"Dial_dBm", "-10.0"},   {"Dial_percent", "1.0"},
          {"Stan_Hz", "400.0"},    {"Stan_dBm", "-12.0"},   {"Stan_percent", "2.0"},
          {"Stan_s", "10.000"},    {"BUSY_Hz", "450.0"},    {"BUSY_dBm", "-14.0"},
          {"BUSY_percent", "3.0"}, {"BUSY_1_s", "0.300"},   {"BUSY_2_s", "0.600"},
          {"PhoneNumber", "123"}};
}

std::vector<NamedSection> ValidChannelSections() {
  return {
      {"SimASetting", ValidSimSection()},
      {"SimBSetting", With(With(ValidSimSection(), "Noise_Flag", "0"), "AttValue_dB", "4.0")},
      {"HybASetting", ValidHybSection()},
      {"HybBSetting", {{"Reflect_Code", "100"}}},
      {"RestASetting", ValidRestSection()},
      {"RestBSetting", With(ValidRestSection(), "Line_km", "0.0")},
      {"PhStASetting", ValidPhStSection()},
      {"PhStBSetting", With(With(ValidPhStSection(), "DC_V", "57.0"), "PhoneNumber", "45#")},
  };
}

}  // namespace mirel::test
