// The command exchange with the two modules and their identification.
//
// Thread safety: SendModuleCommand and IsModulePresent may be called from the user-interface
// thread and from watcher threads; the command lock of each channel makes the ready wait and the
// frame of one command a unit. IdentifyModule runs on the user-interface thread before any
// watcher thread is resumed.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

#include "commands/channel_settings.h"
#include "commands/command_sender.h"
#include "link/identification.h"
#include "link/link_services.h"
#include "link/sim.h"

namespace mirel {

using ModuleInfoBlock = std::array<uint8_t, kModuleInfoSize>;

class ModuleLink final : public CommandSender {
 public:
  ModuleLink(LinkServices& services, ChannelRecords& records,
             std::string identificationText = std::string(kIdentificationText));

  int16_t IsModulePresent(int channel) override;
  int16_t WaitModuleReady(int channel);
  int16_t SendModuleCommand(const uint16_t* words, uint16_t byteCount, int channel) override;
  int16_t IdentifyModule(int channel);

  // The port object of each channel; null before start-up and after a failed one was discarded.
  std::unique_ptr<SIM> Port[2];
  ModuleInfoBlock ModuleInfo[2] = {};

 private:
  LinkServices& services_;
  ChannelRecords& records_;
  std::string identificationText_;
  std::mutex commandLock_[2];
};

}  // namespace mirel
