// A stand-in for one Pelta simulator module: the far end of a channel's serial port.
//
// It keeps the module contract: modem lines from its power, cable and power-fail states; listens
// at 9600 bit/s; echoes speed requests and link checks within 100 ms; sends the identification
// text and block; takes command frames and answers the ready byte; reports exchange events; takes
// the shut-down command and ESC Z. It records everything it receives, in order.
//
// Thread safety: every member may be called from any thread; one internal mutex guards the state.
#pragma once

#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <vector>

#include "platform/clock.h"
#include "platform/serial_backend.h"

namespace mirel::emu {

class PeltaModule {
 public:
  explicit PeltaModule(Clock& clock);

  // Host side (what the PC's serial port sees).
  void HostWrite(uint8_t byte, uint32_t hostBaudRate);
  // Takes the next byte that is due by now, false when none is.
  bool HostRead(uint8_t& byte);
  int HostQueued();
  ModemLines Lines() const;

 private:
  Clock& clock_;
  mutable std::mutex mutex_;
};

}  // namespace mirel::emu
