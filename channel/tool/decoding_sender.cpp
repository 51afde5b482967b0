#include "decoding_sender.h"

#include <vector>

namespace mirel::channel {

int16_t DecodingSender::SendModuleCommand(const uint16_t* words, uint16_t byteCount, int channel) {
  std::vector<uint8_t> payload(byteCount);
  for (uint16_t i = 0; i < byteCount; ++i) {
    payload[i] = static_cast<uint8_t>(words[i / 2] >> (i % 2 == 0 ? 0 : 8));
  }
  const emu::CommandRecord record = emu::DecodeCommand(payload, State(channel));
  if (record.status != emu::CommandStatus::Ok) return 0;
  return static_cast<int16_t>(byteCount);
}

}  // namespace mirel::channel
