// Feeds arbitrary bytes to the Telnet decoder and the option negotiator, and checks that the
// events do not depend on how the input is split, that the negotiator's replies stay small, and
// that encoding the decoded events and decoding them again gives the same events.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <vector>

#include "platform/telnet_codec.h"

namespace {

using namespace mirel::telnet;

// Events as one flat record: kind, two bytes, then for a subnegotiation its length and value.
enum Kind : uint8_t { kData, kNegotiation, kComPort };

class Recorder final : public TelnetDecoder::Handler {
 public:
  void OnData(uint8_t byte) override { events.insert(events.end(), {kData, byte, 0}); }
  void OnNegotiation(uint8_t verb, uint8_t option) override {
    events.insert(events.end(), {kNegotiation, verb, option});
    const size_t before = replies.size();
    negotiator.Receive(verb, option, replies);
    if (replies.size() - before > 3) std::abort();
  }
  void OnComPort(uint8_t command, std::span<const uint8_t> value) override {
    if (value.size() + 2 > kMaxSubnegotiation) std::abort();
    events.insert(events.end(), {kComPort, command, 0, static_cast<uint8_t>(value.size())});
    events.insert(events.end(), value.begin(), value.end());
  }

  std::vector<uint8_t> events;
  std::vector<uint8_t> replies;
  TelnetNegotiator negotiator{{kOptionComPort, kOptionBinary}, {kOptionSuppressGoAhead}};
};

// Makes the protocol's special bytes common, whatever the input generator favours.
uint8_t Spread(uint8_t byte) {
  static constexpr uint8_t kSpecials[] = {kIac,  kIac,           kSb, kSe, kWill, kWont, kDo,
                                          kDont, kOptionComPort, 101, 107, 0};
  return byte < sizeof(kSpecials) ? kSpecials[byte] : byte;
}

std::vector<uint8_t> Encode(const std::vector<uint8_t>& events) {
  std::vector<uint8_t> wire;
  for (size_t at = 0; at < events.size(); at += 3) {
    switch (events[at]) {
      case kData:
        AppendData(wire, events[at + 1]);
        break;
      case kNegotiation:
        AppendNegotiation(wire, events[at + 1], events[at + 2]);
        break;
      case kComPort: {
        const size_t length = events[at + 3];
        AppendComPort(wire, events[at + 1], std::span(events).subspan(at + 4, length));
        at += 1 + length;
        break;
      }
    }
  }
  return wire;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<uint8_t> input(data, data + size);
  for (auto& byte : input) byte = Spread(byte);

  Recorder whole;
  TelnetDecoder decoder;
  decoder.Feed(input, whole);

  Recorder pieces;
  TelnetDecoder piecewise;
  const size_t step = size == 0 ? 1 : 1 + data[0] % 7;
  for (size_t start = 0; start < input.size(); start += step) {
    piecewise.Feed(std::span(input).subspan(start, std::min(step, input.size() - start)), pieces);
  }
  if (pieces.events != whole.events || pieces.replies != whole.replies) std::abort();

  Recorder again;
  TelnetDecoder redecoder;
  redecoder.Feed(Encode(whole.events), again);
  if (again.events != whole.events) std::abort();
  return 0;
}
