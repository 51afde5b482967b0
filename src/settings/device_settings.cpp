#include "settings/device_settings.h"

#include "link/identification.h"
#include "platform/ini_file.h"

namespace mirel {

bool IsValidIdentificationText(const std::string& text) {
  if (text.size() != kIdentificationText.size()) return false;
  for (const char c : text) {
    if (c < 0x20 || c > 0x7E) return false;
  }
  return true;
}

DeviceSettings LoadDeviceSettings(const std::string& file) {
  DeviceSettings settings;
  const IniFile ini = ReadIniFile(file);
  // The file is parsed once; the section cannot be listed key by key, so every port name that can
  // occur is looked up.
  for (int port = 1; port <= kHighestPortNumber; ++port) {
    const std::string key = "COM" + std::to_string(port);
    const std::optional<std::string> device = ini.Find(kDeviceSection, key);
    if (device && !device->empty()) settings.devices[key] = *device;
  }
  if (const std::optional<std::string> text = ini.Find(kDeviceSection, kIdentificationTextKey)) {
    if (IsValidIdentificationText(*text)) {
      settings.identificationText = *text;
    } else {
      settings.problems.push_back(
          std::string(kIdentificationTextKey) + " \"" + *text + "\" ignored: it must be " +
          std::to_string(kIdentificationText.size()) + " printable ASCII characters");
    }
  }
  return settings;
}

}  // namespace mirel
