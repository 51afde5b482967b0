#include "wiring.h"

namespace mirel::channel {
namespace {

constexpr int kOwnLine = 2;
constexpr int kFarLine = 4;
constexpr int kLineBits = kOwnLine | kFarLine;

struct WiringRow {
  int codeA;
  int codeB;
  Wiring wiring;
};

constexpr WiringRow kWirings[] = {
    {.codeA = 0x78, .codeB = 0x78, .wiring = Wiring::PSTN},
    {.codeA = 0x79, .codeB = 0x79, .wiring = Wiring::PSTN},
    {.codeA = 0x68, .codeB = 0x68, .wiring = Wiring::VF2},
    {.codeA = 0x69, .codeB = 0x69, .wiring = Wiring::VF2},
    {.codeA = 0x48, .codeB = 0x20, .wiring = Wiring::VF24},
    {.codeA = 0x00, .codeB = 0x00, .wiring = Wiring::VF4},
    {.codeA = 0x01, .codeB = 0x01, .wiring = Wiring::LL4},
};

}  // namespace

Connections ConnectionsOf(std::optional<int16_t> codeA, std::optional<int16_t> codeB) {
  Connections c;
  if (!codeA || !codeB) return c;
  const int codes[2] = {*codeA, *codeB};
  for (const WiringRow& row : kWirings) {
    if ((codes[0] & ~kLineBits) == row.codeA && (codes[1] & ~kLineBits) == row.codeB) {
      c.wiring = row.wiring;
    }
  }
  if (c.wiring == Wiring::Open || c.wiring == Wiring::LL4) return c;
  c.twoWire[0] = c.wiring != Wiring::VF4;
  c.twoWire[1] = c.wiring == Wiring::PSTN || c.wiring == Wiring::VF2;
  for (int s = 0; s < 2; ++s) {
    const int r = 1 - s;
    c.sendingLine[s] = (codes[s] & kOwnLine) != 0;
    c.receivingLine[s] = c.twoWire[s] ? (codes[s] & kOwnLine) != 0 : (codes[r] & kFarLine) != 0;
  }
  return c;
}

}  // namespace mirel::channel
