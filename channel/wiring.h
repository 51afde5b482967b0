// How the relay codes of the two modules connect subscriber A's side with subscriber B's.
//
// What the relay bits switch inside a module is hardware knowledge; the channel reads them as
// the operating modes and test points use them. Bit 2 (value 2) puts the module's own subscriber
// line simulator in the circuit, bit 3 (value 4) in a four-wire path the other side's line at the
// output of this module's channel. The other bits select the wiring, read from the pair of codes
// with the line bits masked:
//
// | code A | code B | wiring                                                            |
// |--------|--------|-------------------------------------------------------------------|
// | 0x78   | 0x78   | PSTN: two-wire on both sides, hybrids, exchange; voice passes only |
// |        |        | while both station states are 5 (connected)                       |
// | 0x79   | 0x79   | PSTN, the test instrument at both two-wire points in place of the |
// |        |        | subscribers (cross connection): the same paths                    |
// | 0x68   | 0x68   | VF2: two-wire on both sides through the hybrids                   |
// | 0x69   | 0x69   | VF2 cross connection: the same paths                              |
// | 0x48   | 0x20   | VF24: A two-wire through its hybrid, B four-wire                  |
// | 0x00   | 0x00   | VF4: four-wire on both sides (also the channel test points T2-T5)  |
// | 0x01   | 0x01   | LL4: the four-wire distortionless line, A joined straight to B    |
// | other  |        | a test point or a direct relay code: the subscribers' paths are   |
// |        |        | open (the instrument they connect is not modelled); so is a module |
// |        |        | that has no relay code yet                                        |
//
// Each direction, from side s to side r, passes: s's line (while in the circuit), s's hybrid on a
// two-wire side (which also adds the echo of what reaches s), the voice channel of module s, then
// r's station on a switched line (the tones r hears), and r's line (on a two-wire side while r's
// own line bit is set, on a four-wire side while s's far-line bit is set).
//
// Thread safety: pure functions.
#pragma once

#include <cstdint>
#include <optional>

namespace mirel::channel {

enum class Wiring { Open, PSTN, VF2, VF24, VF4, LL4 };

struct Connections {
  Wiring wiring = Wiring::Open;
  bool twoWire[2] = {false, false};        // side s has a hybrid
  bool sendingLine[2] = {false, false};    // s's line on what s sends
  bool receivingLine[2] = {false, false};  // s's line on what s receives
};

Connections ConnectionsOf(std::optional<int16_t> codeA, std::optional<int16_t> codeB);

}  // namespace mirel::channel
