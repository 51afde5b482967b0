// A command sender that hands every frame to an emulated module's decoder instead of a serial
// line: the program's own command builders then produce exactly the module states that Mirel's
// words would leave in the modules.
//
// Thread safety: one thread at a time.
#pragma once

#include <cstdint>

#include "commands/command_sender.h"
#include "module_state.h"

namespace mirel::channel {

class DecodingSender final : public CommandSender {
 public:
  int16_t IsModulePresent(int) override { return 1; }
  // Decodes the frame into the channel's state; byteCount when the module took it, else 0.
  int16_t SendModuleCommand(const uint16_t* words, uint16_t byteCount, int channel) override;

  emu::ModuleState& State(int channel) { return states_[channel == 0 ? 0 : 1]; }

 private:
  emu::ModuleState states_[2];
};

}  // namespace mirel::channel
