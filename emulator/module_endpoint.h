// The far end of a serial line as a transport sees it: bytes each way at a bit rate, and the
// modem lines. The module emulator implements it; the in-memory serial backend and the RFC 2217
// server carry its bytes to the program.
//
// Thread safety: every member may be called from any thread.
#pragma once

#include <cstdint>

#include "platform/serial_backend.h"

namespace mirel::emu {

// What the transport that serves an endpoint learns from it as it happens. Called on the thread
// that caused the change, with the endpoint's lock held: a listener must not call the endpoint,
// except for Ticks.
class EndpointListener {
 public:
  virtual ~EndpointListener() = default;
  // The modem lines changed, at ticks of the endpoint's clock.
  virtual void LinesChanged(const ModemLines& lines, uint32_t ticks) = 0;
  // The endpoint queued bytes for the host of its own accord (not in answer to the host).
  virtual void BytesQueued() = 0;
};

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
  // Milliseconds until the endpoint next has something for a transport to do: a byte for the host
  // falls due, or a byte from the host reaches the module. 0 when that is now, -1 when nothing is
  // on its way (until the listener hears of something).
  virtual int MsToNextActivity() = 0;
  // Milliseconds until a byte for the host that is not due yet may fall due: the next one queued,
  // or, while the host's bytes are on their way, the arrival of the last of them (the answers to
  // them are queued by then); -1 when neither, until the listener hears of something.
  virtual int MsToNextHostByte() = 0;
  // The one transport that listens; nullptr for none. A transport sets itself while it serves the
  // endpoint and clears itself before it goes.
  virtual void SetListener(EndpointListener* listener) = 0;
  // The endpoint's clock, which times its bytes and line changes.
  virtual uint32_t Ticks() = 0;
};

}  // namespace mirel::emu
