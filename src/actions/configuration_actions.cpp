// The whole configuration's load and save, and the saves into the working configuration.
#include <filesystem>
#include <optional>
#include <string>
#include <system_error>

#include "actions/actions.h"
#include "mainwindow/tform1.h"
#include "mainwindow/whole_configuration.h"
#include "platform/files.h"
#include "platform/ini_file.h"

namespace mirel {
namespace {

constexpr const char* kConfigurationTitle = "mirel.ini";
constexpr const char* kWindowSection = "WindowsParam";

// The file is the working configuration, by whatever name it was given.
bool IsWorkingConfiguration(const std::string& file) {
  std::error_code error;
  return std::filesystem::equivalent(file, kConfigurationFile, error);
}

// The port numbers and speed a save-all writes. A port that never opened is saved as it was
// configured (its number, and the speed it was to run at), so that the file still starts the
// program on the same ports; a channel without a port object keeps what the working configuration
// says.
SavedPorts PortsToSave(const ModuleLink& link) {
  const SavedPorts defaults;
  SavedPorts ports{ReadIniInt(kConfigurationFile, kPortSection, kPortKeys[0], defaults.portA),
                   ReadIniInt(kConfigurationFile, kPortSection, kPortKeys[1], defaults.portB),
                   static_cast<uint32_t>(ReadIniInt(kConfigurationFile, kPortSection, kSpeedKey,
                                                    static_cast<int32_t>(defaults.speed)))};
  int32_t* numbers[2] = {&ports.portA, &ports.portB};
  for (int channel = 0; channel < 2; ++channel) {
    const SIM* port = link.Port[channel].get();
    if (port == nullptr) continue;
    const PortParams params = port->GetPortParams();
    *numbers[channel] = params.portNumber;
    // The speed in use on channel B's port.
    if (channel == 1) {
      ports.speed = params.bitRate != 0 ? params.bitRate : static_cast<uint32_t>(port->Speed);
    }
  }
  return ports;
}

// The text is what the working configuration holds now, read by whatever name it was given.
bool HoldsWorkingConfiguration(const ConfigurationText& file) {
  if (!IsWorkingConfiguration(file.name)) return false;
  OpenedFile opened;
  const std::optional<std::string> now =
      ReadRegularFile(kConfigurationFile, Links::kFollow, opened);
  return now && *now == file.content.Bytes();
}

}  // namespace

ActionResult Actions::LoadConfiguration(const ConfigurationText& file, CheckFailure onFailedCheck) {
  if (file.fault == FileFault::kMissing || file.fault == FileFault::kNotRegular) {
    return ActionResult::FileMissing(file.name);
  }
  const bool refusesFile = onFailedCheck == CheckFailure::kRefusesFile;
  if (refusesFile) {
    if (std::optional<std::string> failed = window_.CheckConfigurationFile(file)) {
      return ActionResult::FileRefused(*failed);
    }
  }
  window_.Protocol().WriteProtocol("Чтение всех параметров из файла конфигурации " + file.name);
  ActionResult windows = window_.LoadMainWindowSettings(file);
  if (!windows.IsDone()) return windows;
  window_.LoadProtocolWindowSettings(file.content);
  SettingsContext context = window_.Context();
  // Checked already: a value that fails now after all (a characteristic file removed since the
  // check) refuses the rest of the file, and the program goes on.
  if (refusesFile) context.requestClose = [](const std::string&) {};
  const OperatingMode mode = window_.OperatingMode;
  ActionResult loaded =
      Sent(ApplyConfiguration(context, window_.Form.ModePanel(mode), mode, file.content));
  changed_ = !HoldsWorkingConfiguration(file);
  return loaded;
}

ActionResult Actions::SaveConfiguration(const std::string& file, Links links) {
  window_.Protocol().WriteProtocol("Запись всех параметров в файл конфигурации " + file);
  ConfigurationSave save(file, file, links);
  save.Add(kWindowSection, window_.StoreWindowSettings(save.File()));
  SettingsContext context = window_.Context();
  StoreAllSettings(context, window_.OperatingMode, PortsToSave(window_.Link), save);
  ActionResult saved = save.Finish(window_.Protocol());
  if (saved.IsDone() && IsWorkingConfiguration(file)) changed_ = false;
  return saved;
}

ActionResult Actions::SaveChannelSettings(int channel) {
  SettingsContext context = window_.Context();
  return StoreChannelSettings(context, window_.OperatingMode, ChannelIndex(channel),
                              kConfigurationFile, kConfigurationTitle);
}

ActionResult Actions::SaveWindowPositions() {
  ConfigurationSave save(kConfigurationFile, kConfigurationTitle);
  save.Add(kWindowSection, window_.StoreWindowSettings(save.File()));
  return save.Finish(window_.Protocol());
}

}  // namespace mirel
