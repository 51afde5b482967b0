// Both channels' modules emulated in-process on one manual clock, with port objects opened and
// identified through the real module link: the command set talks to them exactly as the program
// does, and the emulators show what arrived on the wire. The modules run unpaced: these tests are
// about what goes over the line, not how long it takes.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "commands/channel_settings.h"
#include "commands/module_commands.h"
#include "emulator_serial.h"
#include "link/link_services.h"
#include "link/module_link.h"
#include "pelta_module.h"
#include "platform/clock.h"
#include "protocol/protocol_log.h"
#include "support/recording_operator.h"
#include "support/test_dispatcher.h"

namespace mirel::test {

class EmulatedLink {
 public:
  // Opens COM1 (A) and COM2 (B) at speed and identifies both modules.
  explicit EmulatedLink(ChannelRecords& records, int32_t speed = 19200);

  // The command words each module received and took, in order.
  std::vector<std::vector<uint16_t>> ReceivedCommands(int channel) const;

  ManualClock clock;
  emu::PeltaModule module[2]{emu::PeltaModule(clock, emu::Pacing::Unpaced),
                             emu::PeltaModule(clock, emu::Pacing::Unpaced)};
  emu::EmulatorPortFactory ports;
  RecordingOperator operatorServices;
  TestDispatcher ui;
  ProtocolLog protocol{clock, ""};
  LinkServices services{clock, ports, operatorServices, ui, protocol};
  ModuleLink link;
  ModuleCommands commands;
};

}  // namespace mirel::test
