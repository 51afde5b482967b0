// Which device serves each port name, and which identification text the modules must send: the
// optional section [COMPortDevices] of the working configuration. Keys "COMn" name a device path
// ("/dev/ttyUSB0") or a network serial port ("rfc2217://host:port"); the key IdentText replaces
// the built-in identification text, so that modules whose firmware sends another text are
// accepted. The section is read once, at start-up, and never written.
//
// Thread safety: a plain function on files; call it from one thread at a time per file.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace mirel {

inline constexpr const char* kDeviceSection = "COMPortDevices";
inline constexpr const char* kIdentificationTextKey = "IdentText";
// The highest port number a "COMn" key may carry (the platform's numbering ends there).
inline constexpr int kHighestPortNumber = 255;

struct DeviceSettings {
  std::map<std::string, std::string> devices;     // "COMn" -> device; only keys with a value
  std::optional<std::string> identificationText;  // set when IdentText is present and valid
  std::vector<std::string> problems;              // values that were ignored, each with why
};

// Reads the section from file; a missing file or section gives no devices and no text.
DeviceSettings LoadDeviceSettings(const std::string& file);

// True for a text that a module can send as its identification: exactly as long as the built-in
// one, printable ASCII only.
bool IsValidIdentificationText(const std::string& text);

}  // namespace mirel
