// The module exchange as the command operations use it: one command frame per call.
//
// Thread safety: both calls may be made from the user-interface thread and from a watcher thread
// at the same time; the implementation serialises commands per channel.
#pragma once

#include <cstdint>

namespace mirel {

class CommandSender {
 public:
  virtual ~CommandSender() = default;
  // 1 if the channel's module was identified and may be commanded, else 0.
  virtual int16_t IsModulePresent(int channel) = 0;
  // Sends the first byteCount bytes of words (16-bit little-endian words, the command code first)
  // as one frame after the module signalled ready. Returns byteCount when the frame went out, 0
  // when the module is absent, was not ready within 1000 ms, or the frame was refused.
  virtual int16_t SendModuleCommand(const uint16_t* words, uint16_t byteCount, int channel) = 0;
};

}  // namespace mirel
