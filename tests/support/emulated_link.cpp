/*
 * Connects each emulated module to its COM port before the SIM on that port is created and
 * identified. The logs are cleared last, so that ReceivedCommands starts after the identification
 * traffic.
 */
#include "support/emulated_link.h"

#include "link/sim.h"

namespace mirel::test {

EmulatedLink::EmulatedLink(ChannelRecords& records, int32_t speed)
    : link(services, records), commands(records, link) {
  for (int channel = 0; channel < 2; ++channel) {
    const int port = channel + 1;
    ports.Connect(ComPortName(port), module[channel]);
    link.Port[channel] = std::make_unique<SIM>(services, port, speed);
    link.IdentifyModule(channel);
  }
  for (auto& m : module) m.ClearLogs();
}

std::vector<std::vector<uint16_t>> EmulatedLink::ReceivedCommands(int channel) const {
  std::vector<std::vector<uint16_t>> words;
  for (const emu::CommandRecord& command : module[channel].Commands()) words.push_back(command.words);
  return words;
}

}  // namespace mirel::test
