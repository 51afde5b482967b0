// What the configuration-group operations work on: the channel records, the module commands, the
// protocol, the operator's beep and the main window, whose close request ends the program after a
// configuration value failed its check.
//
// Thread safety: user-interface thread only.
#pragma once

#include <string>

#include "commands/channel_settings.h"
#include "commands/module_commands.h"
#include "mainwindow/main_form.h"
#include "platform/operator_services.h"
#include "protocol/protocol_log.h"

namespace mirel {

struct SettingsContext {
  ChannelRecords& records;
  ModuleCommands& commands;
  ProtocolLog& protocol;
  OperatorServices& operatorServices;
  MainForm& form;

  ChannelSettings& Work() { return records.WorkSettings; }
  ChannelSettings& Current(int channel) { return records.CurrentSettings[ChannelIndex(channel)]; }

  void Write(const std::string& text) { protocol.WriteProtocol(text); }
  // A command or file that failed: its protocol line, then the beep.
  void Alarm(const std::string& text) {
    Write(text);
    operatorServices.Beep();
  }
  // A configuration value that failed its check: its message and the close request, which ends
  // the program. Returns false for the loader to hand on, so that nothing after it runs.
  bool Reject(const std::string& message) {
    Write(message);
    form.Close(kExitConfigurationRefused, "configuration refused: " + message);
    return false;
  }
};

}  // namespace mirel
