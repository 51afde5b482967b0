// The command exchange with the two modules and their identification.
//
// Thread safety: SendModuleCommand and IsModulePresent may be called from the user-interface
// thread and from watcher threads; the command lock of each channel makes the ready wait and the
// frame of one command a unit. The ready wait sleeps on the port's wake signal between its looks,
// with the command lock held, and ends at once when the module's DSR line reads off. No message box
// is shown while a command lock is held: the port's failures during one command are shown after it
// was released. IdentifyModule runs on the user-interface thread before any watcher thread is
// resumed; Port and ModuleInfo are changed only while no watcher thread runs.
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

// How long a module may take to signal ready, and how long the identification listens.
inline constexpr uint32_t kReadyTimeoutMs = 1000;
inline constexpr uint32_t kIdentificationMs = 1000;
// Characters outside frames that the identification keeps; later ones are dropped, so an
// identification text longer than this can never match.
inline constexpr std::size_t kIdentificationTextCapacity = 79;

class ModuleLink final : public CommandSender {
 public:
  ModuleLink(LinkServices& services, ChannelRecords& records,
             std::string identificationText = std::string(kIdentificationText));

  int16_t IsModulePresent(int channel) override;
  // 1 as soon as the module signalled ready, 0 after 1000 ms without it, at once when its DSR line
  // reads off (a lost module cannot answer), or without a port.
  int16_t WaitModuleReady(int channel);
  int16_t SendModuleCommand(const uint16_t* words, uint16_t byteCount, int channel) override;
  // Listens for one second and returns the new ModulePresent of the channel.
  int16_t IdentifyModule(int channel);

  // The port object of each channel; null before start-up and after a failed one was discarded.
  std::unique_ptr<SIM> Port[2];
  ModuleInfoBlock ModuleInfo[2] = {};

 private:
  LinkServices& services_;
  ChannelRecords& records_;
  const std::string identificationText_;
  // The ready wait on port; failures are added to errors.
  int16_t WaitReady(SIM& port, SIM::PortErrors& errors);

  std::mutex commandLock_[2];  // per channel: the ready wait and the frame of one command
};

}  // namespace mirel
