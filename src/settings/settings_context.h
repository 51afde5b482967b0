// What the configuration-group operations work on: the channel records, the module commands, the
// protocol, the operator's beep and the close request of the main window, which ends the program
// after a configuration value failed its check.
//
// Thread safety: user-interface thread only.
#pragma once

#include <functional>
#include <string>

#include "commands/channel_settings.h"
#include "commands/module_commands.h"
#include "platform/operator_services.h"
#include "protocol/protocol_log.h"
#include "settings/apply_result.h"

namespace mirel {

struct SettingsContext {
  ChannelRecords& records;
  ModuleCommands& commands;
  ProtocolLog& protocol;
  OperatorServices& operatorServices;
  // Asks the main window to close because a configuration value failed its check (reason: the
  // value's message); the close ends the program, at once or once the running operation has
  // returned, so the caller must return without doing anything more.
  std::function<void(const std::string& reason)> requestClose;

  ChannelSettings& Work() { return records.WorkSettings; }
  ChannelSettings& Current(int channel) { return records.CurrentSettings[ChannelIndex(channel)]; }

  void Write(const std::string& text) { protocol.WriteProtocol(text); }
  // A module command that failed: its protocol line, then the beep.
  ApplyResult Alarm(const std::string& text) {
    Write(text);
    operatorServices.Beep();
    return ApplyResult::CommandFailed(text);
  }
  // A configuration value that failed its check: its message and the close request. Returns
  // false for the loader to hand on, so that every caller returns at once and nothing after it
  // runs.
  bool Reject(const std::string& message) {
    Write(message);
    requestClose(message);
    return false;
  }
};

}  // namespace mirel
