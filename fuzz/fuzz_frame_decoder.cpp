// Arbitrary received bytes through the frame codec, and through the port object's two readers of
// them: the poll's take-in step and the identification. The first byte chooses the reader.
// Checks the decoder's bounds on every step, and that every payload without a ready byte comes
// back whole through EncodeFrame and the decoder.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <vector>

#include "link/frame_codec.h"
#include "link/module_link.h"
#include "link/sim.h"
#include "support/rig.h"

namespace {

using mirel::FrameDecoder;
using mirel::kMaxFramePayload;
using mirel::kStatusFrameReady;

void Check(bool condition) {
  if (!condition) std::abort();
}

constexpr int kDestSize = kMaxFramePayload + 16;

// Reads every waiting frame with the limit max; returns how many there were.
std::size_t DrainFrames(FrameDecoder& decoder, int max) {
  std::vector<uint8_t> dest(kDestSize);
  std::size_t frames = 0;
  while (decoder.StatusWord() & kStatusFrameReady) {
    const int copied = decoder.ReadFrame(dest.data(), max);
    Check(copied >= 0 && copied <= std::max(max, 0) && copied <= kMaxFramePayload);
    Check(++frames <= FrameDecoder::kFrameQueueCapacity);
  }
  Check(decoder.ReadFrame(dest.data(), max) == 0);
  return frames;
}

// The decoder alone, its frames read every `every` bytes with the limit max.
void DecodeAll(std::span<const uint8_t> received, std::size_t every, int max) {
  FrameDecoder decoder;
  for (std::size_t i = 0; i < received.size(); ++i) {
    const uint16_t value = decoder.Decode(received[i]);
    // The returned value carries the kept bits as they are now, but for the line feed bit.
    constexpr uint16_t kKeptBits = 0x7A00;
    Check((value & kKeptBits) == (decoder.StatusWord() & kKeptBits));
    if (i % every == 0) DrainFrames(decoder, max);
  }
  DrainFrames(decoder, max);
}

// The bytes as a payload: coded and decoded again, it is one frame of the same bytes. A ready
// byte inside a frame is a signal in the module's direction, so it is left out.
void RoundTrip(std::span<const uint8_t> bytes) {
  std::vector<uint8_t> payload;
  for (const uint8_t byte : bytes) {
    if (byte != mirel::kReadyByte && payload.size() < kMaxFramePayload) payload.push_back(byte);
  }
  FrameDecoder decoder;
  decoder.Reset();
  for (const uint8_t byte : mirel::EncodeFrame(payload))
    Check((decoder.Decode(byte) & mirel::kStatusCharacter) == 0);
  std::vector<uint8_t> frame(kDestSize);
  Check(decoder.ReadFrame(frame.data(), kDestSize) == static_cast<int>(payload.size()));
  Check(std::equal(payload.begin(), payload.end(), frame.begin()));
  Check(decoder.StatusWord() == mirel::kStatusReady);
}

// The poll's receive steps on a port that delivers the bytes, reading each frame they complete.
void TakeIn(mirel::test::Rig& rig, mirel::SIM& sim) {
  mirel::test::ScriptedSerial& serial = rig.ports.Port("COM1");
  std::vector<uint8_t> dest(kDestSize);
  while (serial.Unread() > 0) {
    const int before = serial.Unread();
    const uint16_t status = sim.TakeInFrame();
    const int taken = before - serial.Unread();
    Check(taken <= mirel::kTakeInLimit);
    // Only a completed frame or the limit end a step before the bytes do.
    if (status & kStatusFrameReady) {
      Check(sim.ReadFrame(dest.data(), kDestSize) <= kMaxFramePayload);
    } else {
      Check(serial.Unread() == 0 || taken == mirel::kTakeInLimit);
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const std::span<const uint8_t> received(data + 1, size - 1);
  const uint8_t choice = data[0];
  if (choice % 16 < 14) {
    const int max = choice % 2 == 0 ? kDestSize : choice / 2 - 1;
    // Frames read after every few bytes, or only at the end (so that the queue fills).
    const std::size_t every = choice % 7 == 6 ? received.size() + 1 : 1 + choice % 7 * 16;
    DecodeAll(received, every, max);
    RoundTrip(received);
    return 0;
  }

  mirel::test::Rig rig;
  auto sim = rig.OpenSim(1);
  rig.ports.Port("COM1").Deliver(std::vector<uint8_t>(received.begin(), received.end()));
  if (choice % 16 == 14) {
    TakeIn(rig, *sim);
    return 0;
  }
  // The identification always listens a whole second of the manual clock.
  rig.link.Port[0] = std::move(sim);
  const int16_t present = rig.link.IdentifyModule(0);
  Check(present == 0 || present == 1);
  return 0;
}
