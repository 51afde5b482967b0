// The windows' geometry and the operating mode in the configuration file.
#include <cstdint>
#include <optional>
#include <string>
#include <utility>

#include "mainwindow/tform1.h"
#include "mainwindow/whole_configuration.h"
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

// A stored coordinate is the unsigned 32-bit form of the value, so ParseInteger's wrapping
// conversion gives a negative position back unchanged.
WindowBounds ReadBounds(const IniFile& file, const WindowKeys& keys) {
  const auto read = [&file](const char* key, int32_t defaultValue) {
    const std::optional<std::string> value = file.Find(kWindowSection, key);
    return value ? ParseInteger(*value) : defaultValue;
  };
  WindowBounds bounds;
  bounds.height = read(keys.height, keys.defaults.height);
  bounds.left = read(keys.left, keys.defaults.left);
  bounds.top = read(keys.top, keys.defaults.top);
  bounds.width = read(keys.width, keys.defaults.width);
  return bounds;
}

constexpr const char* kInvalidConfiguration = "Неверное содержимое файла конфигурации!";

// A main window height of 0, also of a file that could not be read, refuses the file.
bool HasMainWindow(const IniFile& file) { return ReadBounds(file, kMainWindowKeys).height != 0; }

OperatingMode ModeOf(const IniFile& file) {
  return OperatingModeFromName(file.Find(kModeSection, kModeKey).value_or(kDefaultMode));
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

ActionResult TForm1::LoadMainWindowSettings(const ConfigurationText& file) {
  const WindowBounds bounds = ReadBounds(file.content, kMainWindowKeys);
  Form.WindowPlacement().Set(bounds);
  if (!HasMainWindow(file.content)) {
    Protocol().WriteProtocol(kInvalidConfiguration);
    // A file that could not be read ("no such file", "not a regular file") read as empty.
    Form.Close(kExitConfigurationRefused,
               "configuration refused: " + file.name + ": " +
                   (file.problem.empty() ? kInvalidConfiguration : file.problem));
    return ActionResult::FileRefused(kInvalidConfiguration);
  }
  OperatingMode = ModeOf(file.content);
  Form.ShowModePanel(OperatingMode);
  return ActionResult::Done();
}

std::optional<std::string> TForm1::CheckConfigurationFile(const ConfigurationText& file) {
  if (!HasMainWindow(file.content)) {
    Protocol().WriteProtocol(kInvalidConfiguration);
    return kInvalidConfiguration;
  }
  const mirel::OperatingMode mode = ModeOf(file.content);
  SettingsContext context = Context();
  return CheckConfiguration(context, Form.ModePanel(mode), mode, file.content);
}

void TForm1::LoadProtocolWindowSettings(const IniFile& file) {
  ProtocolPlacement.Set(ReadBounds(file, kProtocolWindowKeys));
}

bool TForm1::StoreWindowSettings(IniFileEdit& file) {
  return WriteBounds(file, kMainWindowKeys, Form.WindowPlacement().Bounds()) &&
         WriteBounds(file, kProtocolWindowKeys, ProtocolPlacement.Bounds());
}

}  // namespace mirel
