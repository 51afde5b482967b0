// The frame codec of the module link: command frames coded for the wire, and the bytes a module
// sends decoded into the link's status word and its completed frames. Pure: no I/O, no locking.
//
// Thread safety: none of its own. The port object (SIM) owns one decoder and calls it only under
// its port lock.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <span>
#include <vector>

namespace mirel {

// Bytes of the wire format.
inline constexpr uint8_t kStartOfFrame = 0x02;
inline constexpr uint8_t kReadyByte = 0x06;
inline constexpr uint8_t kLineFeed = 0x0A;
inline constexpr uint8_t kEndOfFrame = 0x0D;
inline constexpr uint8_t kStuffByte = 0x10;
inline constexpr uint8_t kEscapeByte = 0x1B;
inline constexpr uint8_t kStuffXor = 0x20;
inline constexpr uint8_t kCloseLetter = 'Z';  // sent after kEscapeByte when the port is closed
inline constexpr uint8_t kSpeedRequest1 = '$';
inline constexpr uint8_t kSpeedRequest2 = 'S';

// Status word bits. Kept bits stay in the status word until cleared; returned bits appear only in
// the value returned for the byte just decoded.
inline constexpr uint16_t kStatusCharMask = 0x00FF;    // returned: the character read
inline constexpr uint16_t kStatusLineFeed = 0x0100;    // kept
inline constexpr uint16_t kStatusReady = 0x0200;       // kept
inline constexpr uint16_t kStatusEscape = 0x0400;      // returned
inline constexpr uint16_t kStatusFrameOpen = 0x0800;   // kept
inline constexpr uint16_t kStatusCtsOff = 0x1000;      // kept
inline constexpr uint16_t kStatusDsrOff = 0x2000;      // kept
inline constexpr uint16_t kStatusFrameReady = 0x4000;  // kept: a completed frame waits
inline constexpr uint16_t kStatusCharacter = 0x8000;   // returned

// A frame carries at most this many payload bytes; further bytes of a longer frame are dropped.
inline constexpr int kMaxFramePayload = 1023;

// The wire bytes of a command frame: kStartOfFrame, the payload with every byte that would read
// as a signal sent as kStuffByte and (byte XOR kStuffXor), kEndOfFrame.
std::vector<uint8_t> EncodeFrame(std::span<const uint8_t> payload);

// Decodes the received bytes of one port, one at a time, into the status word and completed
// frames. Completed frames wait in a queue, oldest first, until ReadFrame takes them, so frames
// that arrive while nobody reads (during a command's ready wait) are not lost.
class FrameDecoder {
 public:
  // The completed frames kept. Modules send a few events a second; the queue holds a burst of
  // 20 lift and hang-up pairs, and a 30-digit number dialled while commands are sent, with room to
  // spare. Only a module that floods the link fills it: a frame completed then is dropped (the
  // newest), so the frames kept stay an unbroken sequence and reach the exchange in order.
  static constexpr std::size_t kFrameQueueCapacity = 64;

  // Decodes one received byte; returns the status value for it: the kept bits afterwards with the
  // returned bits of this byte (a character outside a frame or a line feed, an escape byte).
  uint16_t Decode(uint8_t byte);
  // The kept bits.
  uint16_t StatusWord() const { return Status; }
  // The modem-line bits, from the lines just read.
  void SetLines(bool ctsOn, bool dsrOn);
  // The state after a successful speed negotiation: ready, nothing received.
  void Reset();
  // A command frame may go out only on the module's ready signal, and each one uses it up: clears
  // the ready bit and tells whether it was set.
  bool TakeReady();
  // Takes the oldest completed frame and copies at most max of its bytes to dest; returns the
  // number copied, 0 when no frame waits (or it was empty, or max is 0: it is taken all the same).
  int ReadFrame(uint8_t* dest, int max);

 private:
  uint16_t Status = 0;
  uint16_t UnstuffMask = 0;  // kStuffXor after a received kStuffByte, applied to the next data byte
  std::array<uint8_t, kMaxFramePayload> FrameBuffer{};  // the frame being received
  int FrameLength = 0;
  std::deque<std::vector<uint8_t>> completed_;
};

}  // namespace mirel
