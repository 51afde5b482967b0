// The configuration menu and the whole-configuration load.
#include "mainwindow/tform1.h"
#include "mainwindow/whole_configuration.h"

namespace mirel {
namespace {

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

}  // namespace

ActionResult TForm1::ApplyConfigurationFile(const IniFile& file) {
  SettingsContext context = Context();
  return ApplyConfiguration(context, Form.ModePanel(OperatingMode), OperatingMode, file);
}

void TForm1::ReadClick() {
  const std::optional<std::string> file =
      Services().link.operatorServices.OpenFileDialog(OpenDialogOptions());
  if (file) Actions.LoadConfiguration(ReadConfiguration(*file), CheckFailure::kEndsProgram);
}

void TForm1::N1Click() { Actions.SaveWindowPositions(); }

void TForm1::A1Click() { Actions.SaveChannelSettings(0); }

void TForm1::B1Click() { Actions.SaveChannelSettings(1); }

void TForm1::N4Click() {
  const std::optional<std::string> file =
      Services().link.operatorServices.SaveFileDialog(SaveDialogOptions());
  if (file) Actions.SaveConfiguration(*file);
}

}  // namespace mirel
