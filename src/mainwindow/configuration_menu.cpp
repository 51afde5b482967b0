// The configuration menu and the whole-configuration load.
#include "mainwindow/tform1.h"
#include "mainwindow/whole_configuration.h"
#include "platform/ini_file.h"

namespace mirel {
namespace {

constexpr const char* kConfigurationTitle = "mirel.ini";
constexpr const char* kConfigurationFilter = "Файлы конфигурации (*.ini)|*.ini|Все файлы (*.*)|*.*";

FileDialogOptions OpenDialogOptions() {
  FileDialogOptions options;
  options.filter = kConfigurationFilter;
  return options;
}

FileDialogOptions SaveDialogOptions() {
  return {.filter = kConfigurationFilter,
          .defaultExtension = "ini",
          .promptOverwrite = true,
          .promptCreate = true,
          .hideReadOnly = true};
}

constexpr const char* kWindowSection = "WindowsParam";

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

}  // namespace

bool TForm1::ApplyConfigurationFile(const std::string& fileName) {
  SettingsContext context = Context();
  return ApplyConfiguration(context, Form.ModePanel(OperatingMode), OperatingMode, fileName);
}

void TForm1::ReadClick() {
  const std::optional<std::string> file =
      Services().link.operatorServices.OpenFileDialog(OpenDialogOptions());
  if (!file) return;
  Protocol().WriteProtocol("Чтение всех параметров из файла конфигурации " + *file);
  LoadMainWindowSettings(*file);
  if (Closing()) return;
  LoadProtocolWindowSettings(*file);
  ApplyConfigurationFile(*file);
}

void TForm1::N1Click() {
  ConfigurationSave save(kConfigurationFile, kConfigurationTitle);
  save.Add(kWindowSection, StoreWindowSettings(save.File()));
  save.Finish(Protocol());
}

void TForm1::A1Click() {
  SettingsContext context = Context();
  StoreChannelSettings(context, OperatingMode, 0, kConfigurationFile, kConfigurationTitle);
}

void TForm1::B1Click() {
  SettingsContext context = Context();
  StoreChannelSettings(context, OperatingMode, 1, kConfigurationFile, kConfigurationTitle);
}

void TForm1::N4Click() {
  const std::optional<std::string> file =
      Services().link.operatorServices.SaveFileDialog(SaveDialogOptions());
  if (!file) return;
  Protocol().WriteProtocol("Запись всех параметров в файл конфигурации " + *file);
  ConfigurationSave save(*file, *file);
  save.Add(kWindowSection, StoreWindowSettings(save.File()));
  SettingsContext context = Context();
  StoreAllSettings(context, OperatingMode, PortsToSave(Link), save);
  save.Finish(Protocol());
}

}  // namespace mirel
