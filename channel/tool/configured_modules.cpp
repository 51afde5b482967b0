#include "configured_modules.h"

#include <optional>

#include "commands/channel_settings.h"
#include "commands/module_commands.h"
#include "decoding_sender.h"
#include "link/exchange.h"
#include "mainwindow/main_form.h"
#include "mainwindow/operating_mode.h"
#include "mainwindow/whole_configuration.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "platform/ini_file.h"
#include "platform/operator_services.h"
#include "protocol/protocol_log.h"
#include "settings/settings_context.h"

namespace mirel::channel {
namespace {

// The desktop of a tool without one: no beep, no boxes, no dialogs.
class NoOperator final : public OperatorServices {
 public:
  void Beep() override {}
  void MessageBox(const std::string&, const std::string&) override {}
  Answer Question(const std::string&, const std::string&) override { return Answer::kCancel; }
  std::optional<std::string> OpenFileDialog(const FileDialogOptions&) override { return {}; }
  std::optional<std::string> SaveFileDialog(const FileDialogOptions&) override { return {}; }
  void ShowModal(DialogModel&) override {}
  void ShowReReceptionPlot(float, const std::string&, const std::string&) override {}
};

// The calling side lifts, dials the other's number, and the other side answers.
void PutCallThrough(ChannelRecords& records, ModuleCommands& commands, int caller) {
  ExchangeEmulation exchange(records, commands);
  const int called = 1 - caller;
  exchange.ExchangeEvent(caller, kHandsetLifted);
  const ChannelSettings& number = records.CurrentSettings[called];
  for (int i = 0; i < number.PhoneNumberLength; ++i) {
    exchange.ExchangeEvent(caller, number.PhoneNumber[i]);
  }
  exchange.ExchangeEvent(called, kHandsetLifted);
}

}  // namespace

ConfiguredModules ModulesFromConfiguration(const std::string& file, int caller) {
  ConfiguredModules result;
  if (!FileExists(file)) {
    result.error = file + ": no such file";
    return result;
  }
  ChannelRecords records;
  records.CurrentSettings[0].ModulePresent = 1;
  records.CurrentSettings[1].ModulePresent = 1;
  DecodingSender sender;
  ModuleCommands commands(records, sender);
  SteadyClock clock;
  ProtocolLog protocol(clock);
  NoOperator desk;
  std::string refusal;
  SettingsContext context{records, commands, protocol, desk,
                          [&](const std::string& reason) { refusal = reason; }};
  MainForm form;
  const OperatingMode mode = OperatingModeFromName(ReadIniString(file, "WorkMode", "Mode", "PSTN"));
  // A value that failed its check refuses the whole configuration; a failed group (a
  // characteristic file that cannot be read) is reported and the rest still applies.
  ApplyConfiguration(context, form.ModePanel(mode), mode, ReadIniFile(file));
  for (const std::string_view line : protocol.Lines()) {
    if (line.find("АВАРИЯ!") != std::string_view::npos) result.alarms.emplace_back(line);
  }
  if (!refusal.empty()) {
    result.error = refusal;
    return result;
  }
  if (mode == OperatingMode::PSTN) PutCallThrough(records, commands, caller);
  result.modules[0] = sender.State(0);
  result.modules[1] = sender.State(1);
  result.ok = true;
  return result;
}

}  // namespace mirel::channel
