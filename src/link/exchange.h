// Emulation of the switching exchange between subscriber A (channel A's line) and subscriber B:
// each handset or dialling event that a module reports moves the two lines' exchange states, and
// the new states are commanded to the modules.
//
// Thread safety: ExchangeEvent runs on a watcher thread while the user-interface thread may send
// commands and change station fields; it holds records.stationLock for the whole event, so the
// states and numbers it reads and the commands it sends form one unit.
#pragma once

#include <cstdint>

#include "commands/channel_settings.h"
#include "commands/module_commands.h"

namespace mirel {

// Events reported by a module; 0 ... 15 are dialled digits (digit codes).
inline constexpr int16_t kHandsetLifted = -1;
inline constexpr int16_t kHandsetPutDown = -2;
inline constexpr int16_t kDiallingTimeout = -3;

class ExchangeEmulation {
 public:
  ExchangeEmulation(ChannelRecords& records, ModuleCommands& commands);

  // Handles one event of channel c (0 = A, 1 = B). Returns 1 when it set states or stored a digit,
  // 0 when the event means nothing in the present state or a module is absent.
  int16_t ExchangeEvent(int c, int16_t event);

 private:
  void Set(int channel, int16_t state);
  void DialDigit(int c, int16_t digit);

  ChannelRecords& records_;
  ModuleCommands& commands_;
};

}  // namespace mirel
