// Arbitrary received bytes through the frame decoder (SIOGetch, ReadFrame) and the
// identification, on a scripted port. Checks the decoder's bounds on every step.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "commands/channel_settings.h"
#include "link/module_link.h"
#include "link/sim.h"
#include "support/rig.h"

namespace {

void Check(bool condition) {
  if (!condition) std::abort();
}

void DecodeAll(mirel::SIM& sim, std::size_t count, int max) {
  std::vector<uint8_t> dest(static_cast<std::size_t>(mirel::kFrameBufferSize) + 16);
  for (std::size_t i = 0; i < count; ++i) {
    const uint16_t status = sim.SIOGetch();
    Check(sim.FrameLength >= 0 && sim.FrameLength <= mirel::kMaxFramePayload);
    if (status & mirel::kStatusFrameReady) {
      Check(sim.FrameBuffer[sim.FrameLength] == 0);
      const int length = sim.FrameLength;
      const int copied = sim.ReadFrame(dest.data(), max);
      Check(copied >= 0 && copied <= std::max(max, 0) && copied <= length);
      Check((sim.Status & mirel::kStatusFrameReady) == 0);
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  mirel::test::Rig rig;
  auto sim = rig.OpenSim(1);
  mirel::test::ScriptedSerial& serial = rig.ports.Port("COM1");
  const std::vector<uint8_t> received(data + 1, data + size);
  serial.Deliver(received);

  // The first byte chooses the reader: mostly the decoder with a read limit, now and then the
  // identification (which always listens a whole second of the manual clock).
  if (data[0] % 16 == 15) {
    rig.link.Port[0] = std::move(sim);
    const int16_t present = rig.link.IdentifyModule(0);
    Check(present == 0 || present == 1);
    return 0;
  }
  const int max = data[0] % 2 == 0 ? mirel::kFrameBufferSize : data[0] / 2 - 1;
  DecodeAll(*sim, received.size(), max);
  Check(serial.Unread() == 0);
  return 0;
}
