// The far end of a serial line as a transport sees it: bytes each way at a bit rate, and the
// modem lines. The module emulator implements it; the in-memory serial backend and the RFC 2217
// server carry its bytes to the program.
//
// Thread safety: every member may be called from any thread.
#pragma once

#include <cstdint>

#include "platform/serial_backend.h"

namespace mirel::emu {

class ModuleEndpoint {
 public:
  virtual ~ModuleEndpoint() = default;
  // A byte from the host, sent at the host's bit rate (a rate that differs from the module's
  // garbles the byte, as on a real line).
  virtual void HostWrite(uint8_t byte, uint32_t hostBaudRate) = 0;
  // The next byte for the host that is due by now; false when none is. Read at the host's bit
  // rate: a byte the module sent at another rate arrives garbled.
  virtual bool HostRead(uint8_t& byte, uint32_t hostBaudRate) = 0;
  // How many bytes are due for the host by now.
  virtual int HostQueued() = 0;
  // Discards what waits for the host.
  virtual void HostPurge() = 0;
  virtual ModemLines Lines() = 0;
};

}  // namespace mirel::emu
