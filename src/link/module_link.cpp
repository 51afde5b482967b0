#include "link/module_link.h"

#include <utility>
#include <vector>

namespace mirel {

ModuleLink::ModuleLink(LinkServices& services, ChannelRecords& records,
                       std::string identificationText)
    : services_(services), records_(records), identificationText_(std::move(identificationText)) {}

int16_t ModuleLink::IsModulePresent(int channel) {
  return records_.CurrentSettings[ChannelIndex(channel)].ModulePresent != 0 ? 1 : 0;
}

int16_t ModuleLink::WaitModuleReady(int channel) {
  SIM* port = Port[ChannelIndex(channel)].get();
  if (port == nullptr) return 0;
  SIM::PortErrors errors;
  const int16_t ready = WaitReady(*port, errors);
  port->ShowErrors(errors);
  return ready;
}

// Without a ready signal the wait ends once the module's DSR line reads off: a lost module (a
// pulled cable, a lost network connection) cannot answer, and its commands fail at once rather
// than after a second each; a line that cannot be read does not end it. Between its looks the
// wait sleeps until something arrives.
int16_t ModuleLink::WaitReady(SIM& port, SIM::PortErrors& errors) {
  Clock& clock = services_.clock;
  const uint32_t deadline = clock.Ticks() + kReadyTimeoutMs;
  for (;;) {
    const uint64_t seen = port.InputCount();
    bool received = false;
    const uint16_t status = port.SIOGetch(received, errors);
    if (status & kStatusReady) return 1;
    if ((status & kStatusDsrOff) && port.DsrReadsOff()) return 0;
    if (TicksUntil(clock.Ticks(), deadline) <= 0) return 0;
    if (!received) port.WaitForInput(seen, deadline);
  }
}

int16_t ModuleLink::SendModuleCommand(const uint16_t* words, uint16_t byteCount, int channel) {
  if (IsModulePresent(channel) == 0) return 0;
  const int index = ChannelIndex(channel);
  SIM* port = Port[index].get();
  if (port == nullptr) return 0;

  // The words go out little-endian whatever the byte order of this machine.
  std::vector<uint8_t> bytes(byteCount);
  for (std::size_t i = 0; i < bytes.size(); ++i)
    bytes[i] = static_cast<uint8_t>(words[i / 2] >> (i % 2 == 0 ? 0 : 8));
  SIM::PortErrors errors;
  int16_t sent = 0;
  {
    std::lock_guard<std::mutex> guard(commandLock_[index]);
    if (WaitReady(*port, errors) != 0)
      sent = static_cast<int16_t>(port->SendFrame(bytes.data(), byteCount, errors));
  }
  // Only now: a message box runs the user-interface thread's events, and a close request or a
  // station hand-over among them may need this channel's command lock.
  port->ShowErrors(errors);
  return sent;
}

int16_t ModuleLink::IdentifyModule(int channel) {
  const int index = ChannelIndex(channel);
  SharedInt16& present = records_.CurrentSettings[index].ModulePresent;
  present = 0;
  SIM* port = Port[index].get();
  if (port == nullptr) return 0;

  Clock& clock = services_.clock;
  std::string text;  // characters received outside frames, never cleared during the second
  text.reserve(kIdentificationTextCapacity);
  int16_t found = 0;
  const uint32_t deadline = clock.Ticks() + kIdentificationMs;
  while (TicksUntil(clock.Ticks(), deadline) > 0) {
    const uint64_t seen = port->InputCount();
    bool received = false;
    SIM::PortErrors errors;
    const uint16_t status = port->SIOGetch(received, errors);
    port->ShowErrors(errors);
    if ((status & kStatusCharacter) && text.size() < kIdentificationTextCapacity) {
      text.push_back(static_cast<char>(status & kStatusCharMask));
      if (text == identificationText_) found = 1;
    }
    if ((status & kStatusFrameReady) && found) {
      // Read beside the block, so that a short frame leaves ModuleInfo as it was.
      ModuleInfoBlock block{};
      if (port->ReadFrame(block.data(), kModuleInfoSize) == kModuleInfoSize) {
        ModuleInfo[index] = block;
      } else {
        found = 0;
      }
    }
    if (!received) port->WaitForInput(seen, deadline);
  }
  present = found;
  return found;
}

}  // namespace mirel
