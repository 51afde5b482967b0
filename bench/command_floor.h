// The floor of a run of module commands at line speed: the time it takes when the program costs
// nothing, so that each frame goes out the moment its module's ready byte for the frame before
// has arrived. What is left is the module's own: the frames and ready bytes on the wire, the
// module's ready delay, and the emulated line's millisecond steps (a byte is there from the first
// tick of the clock after it arrived).
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "link/frame_codec.h"
#include "pelta_module.h"

namespace mirel::bench {

// How long the benchmarks' modules take from a frame to their ready byte.
inline constexpr uint32_t kReadyDelayMs = 3;

struct SentFrame {
  int channel;
  size_t wireBytes;  // as the program codes the frame
};

// The frames the modules received, in the order the program sent them. A frame went out its wire
// time before it arrived, which the receipts tell to the millisecond; of two that went out within
// a millisecond of each other on the two channels, the program sent first the one whose module
// became ready last: it was waiting for that one, and the other's module was ready already.
inline std::vector<SentFrame> FramesInOrder(const emu::PeltaModule (&modules)[2],
                                            uint32_t bitRate) {
  struct Received {
    double sentMs;   // estimated
    double readyMs;  // when the module was ready for it, estimated
    size_t wireBytes;
  };
  const double byteMs = bitRate == 0 ? 0 : 10.0 * 1000 / bitRate;
  std::vector<Received> received[2];
  for (int channel = 0; channel < 2; ++channel) {
    double readyMs = -1e9;  // ready before the run
    for (const emu::Receipt& receipt : modules[channel].Receipts()) {
      if (receipt.kind != emu::ReceiptKind::Frame) continue;
      const size_t wireBytes = EncodeFrame(receipt.bytes).size();
      received[channel].push_back(
          {receipt.ticks - static_cast<double>(wireBytes) * byteMs, readyMs, wireBytes});
      readyMs = receipt.ticks + kReadyDelayMs + byteMs;
    }
  }
  std::vector<SentFrame> frames;
  size_t next[2] = {0, 0};
  while (next[0] < received[0].size() || next[1] < received[1].size()) {
    int channel = next[0] < received[0].size() ? 0 : 1;
    if (next[0] < received[0].size() && next[1] < received[1].size()) {
      const Received& a = received[0][next[0]];
      const Received& b = received[1][next[1]];
      const bool together = std::abs(a.sentMs - b.sentMs) <= 1.0;
      channel = (together ? b.readyMs > a.readyMs : b.sentMs < a.sentMs) ? 1 : 0;
    }
    frames.push_back({channel, received[channel][next[channel]++].wireBytes});
  }
  return frames;
}

// Milliseconds the frames and their ready bytes take on the wire, one line after the other.
inline double WireMs(const std::vector<SentFrame>& frames, uint32_t bitRate) {
  double bytes = 0;
  for (const SentFrame& frame : frames) bytes += static_cast<double>(frame.wireBytes + 1);
  return bitRate == 0 ? 0 : bytes * 10 * 1000 / bitRate;
}

// Milliseconds from the first frame's sending to the last one's, in the best case, with both
// modules ready at the start; bytes take 10 bit times each, or none at a bit rate of 0 (an
// unpaced module).
inline double CommandFloorMs(const std::vector<SentFrame>& frames, uint32_t bitRate) {
  const double byteMs = bitRate == 0 ? 0 : 10.0 * 1000 / bitRate;
  double readyAt[2] = {0, 0};     // the module's ready byte is there
  double lineFreeAt[2] = {0, 0};  // the frame before has reached the module
  double sentAt = 0;
  for (const SentFrame& frame : frames) {
    sentAt = std::max(sentAt, readyAt[frame.channel]);
    const double arrived =
        std::max(sentAt, lineFreeAt[frame.channel]) + static_cast<double>(frame.wireBytes) * byteMs;
    lineFreeAt[frame.channel] = arrived;
    readyAt[frame.channel] = std::ceil(arrived + kReadyDelayMs + byteMs);
  }
  return sentAt;
}

}  // namespace mirel::bench
