// The windows' geometry and the operating mode in the configuration file.
#include <cstdint>
#include <utility>

#include "mainwindow/tform1.h"
#include "platform/files.h"
#include "platform/ini_file.h"
#include "platform/number_text.h"

namespace mirel {
namespace {

constexpr const char* kWindowSection = "WindowsParam";
constexpr const char* kModeSection = "WorkMode";
constexpr const char* kModeKey = "Mode";
constexpr const char* kDefaultMode = "PSTN";

// The four keys of one window, in the order they are read and written, with their defaults.
struct WindowKeys {
  const char* height;
  const char* left;
  const char* top;
  const char* width;
  WindowBounds defaults;
};
constexpr WindowKeys kMainWindowKeys = {"MainHeight",
                                        "MainLeft",
                                        "MainTop",
                                        "MainWidth",
                                        {.left = 0, .top = 19, .width = 800, .height = 0}};
constexpr WindowKeys kProtocolWindowKeys = {"ProtHeight",
                                            "ProtLeft",
                                            "ProtTop",
                                            "ProtWidth",
                                            {.left = 0, .top = 408, .width = 800, .height = 167}};

// A stored coordinate is the unsigned 32-bit form of the value, so ReadIniInt's wrapping
// conversion gives a negative position back unchanged.
WindowBounds ReadBounds(const std::string& fileName, const WindowKeys& keys) {
  WindowBounds bounds;
  bounds.height = ReadIniInt(fileName, kWindowSection, keys.height, keys.defaults.height);
  bounds.left = ReadIniInt(fileName, kWindowSection, keys.left, keys.defaults.left);
  bounds.top = ReadIniInt(fileName, kWindowSection, keys.top, keys.defaults.top);
  bounds.width = ReadIniInt(fileName, kWindowSection, keys.width, keys.defaults.width);
  return bounds;
}

bool WriteBounds(IniFileEdit& file, const WindowKeys& keys, const WindowBounds& bounds) {
  const std::pair<const char*, int> values[] = {{keys.height, bounds.height},
                                                {keys.left, bounds.left},
                                                {keys.top, bounds.top},
                                                {keys.width, bounds.width}};
  for (const auto& [key, value] : values) {
    const std::string text = FormatC(" %u", static_cast<uint32_t>(value));
    if (!file.Set(kWindowSection, key, text)) return false;
  }
  return true;
}

}  // namespace

ActionResult TForm1::LoadMainWindowSettings(const std::string& fileName) {
  const WindowBounds bounds = ReadBounds(fileName, kMainWindowKeys);
  Form.WindowPlacement().Set(bounds);
  if (bounds.height == 0) {
    constexpr const char* kInvalid = "Неверное содержимое файла конфигурации!";
    Protocol().WriteProtocol(kInvalid);
    // A file that could not be read ("no such file", "not a regular file") read as empty.
    const std::string problem = OpenRegularFile(fileName, FileAccess::kRead).Problem();
    Form.Close(kExitConfigurationRefused, "configuration refused: " + fileName + ": " +
                                              (problem.empty() ? kInvalid : problem));
    return ActionResult::FileRefused(kInvalid);
  }
  OperatingMode =
      OperatingModeFromName(ReadIniString(fileName, kModeSection, kModeKey, kDefaultMode));
  Form.ShowModePanel(OperatingMode);
  return ActionResult::Done();
}

void TForm1::LoadProtocolWindowSettings(const std::string& fileName) {
  ProtocolPlacement.Set(ReadBounds(fileName, kProtocolWindowKeys));
}

bool TForm1::StoreWindowSettings(IniFileEdit& file) {
  return WriteBounds(file, kMainWindowKeys, Form.WindowPlacement().Bounds()) &&
         WriteBounds(file, kProtocolWindowKeys, ProtocolPlacement.Bounds());
}

}  // namespace mirel
