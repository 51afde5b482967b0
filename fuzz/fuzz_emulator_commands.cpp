// Arbitrary bytes from the host into a module emulator: it must never crash, whatever it receives,
// and its state must always print as JSON.
#include <cstddef>
#include <cstdint>

#include "pelta_module.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  mirel::ManualClock clock;
  mirel::emu::PeltaModule module(clock, mirel::emu::Pacing::Unpaced);
  uint8_t byte = 0;
  uint32_t rate = 9600;  // follows the module's speed now and then, as a negotiating host would
  for (size_t i = 0; i < size; ++i) {
    module.HostWrite(data[i], rate);
    if (i % 64 == 63) {
      clock.Advance(data[i]);
      while (module.HostRead(byte, rate)) {
      }
      rate = module.State().bitRate;
    }
  }
  // A host still at the power-up rate after whatever speed the input asked for.
  for (size_t i = 0; i < size && i < 64; ++i) module.HostWrite(data[i], 9600);
  clock.Advance(1000);
  while (module.HostRead(byte, 9600)) {
  }
  (void)module.StateJson();
  return 0;
}
