#include "link/frame_codec.h"

#include <algorithm>
#include <cstring>

namespace mirel {
namespace {

// Payload bytes that would read as signals on the wire and therefore go out coded.
constexpr bool NeedsStuffing(uint8_t byte) {
  return byte == kStartOfFrame || byte == kLineFeed || byte == kEndOfFrame || byte == kStuffByte ||
         byte == kEscapeByte;
}

constexpr uint16_t Without(uint16_t status, uint16_t bits) {
  return static_cast<uint16_t>(status & ~bits);
}

}  // namespace

std::vector<uint8_t> EncodeFrame(std::span<const uint8_t> payload) {
  std::vector<uint8_t> wire;
  wire.reserve(2 * payload.size() + 2);
  wire.push_back(kStartOfFrame);
  for (const uint8_t byte : payload) {
    if (NeedsStuffing(byte)) {
      wire.push_back(kStuffByte);
      wire.push_back(static_cast<uint8_t>(byte ^ kStuffXor));
    } else {
      wire.push_back(byte);
    }
  }
  wire.push_back(kEndOfFrame);
  return wire;
}

uint16_t FrameDecoder::Decode(uint8_t byte) {
  constexpr uint16_t kFrameEndClears = kStatusFrameOpen | kStatusLineFeed;
  const uint16_t before = Status;
  switch (byte) {
    case kStartOfFrame:
      FrameLength = 0;
      Status |= kStatusFrameOpen;
      return Status;
    case kReadyByte:
      Status |= kStatusReady;
      return Status;
    case kLineFeed:
      Status |= kStatusLineFeed;
      return Status | kStatusCharacter | kLineFeed;
    case kEndOfFrame:
      Status = Without(Status, kFrameEndClears);
      if (before & kStatusFrameOpen) {
        if (completed_.size() < kFrameQueueCapacity)
          completed_.emplace_back(FrameBuffer.begin(), FrameBuffer.begin() + FrameLength);
        Status |= kStatusFrameReady;
        return Status;
      }
      // Returned with the line-feed bit set, as a line end outside a frame.
      return Status | kStatusCharacter | kStatusLineFeed | kEndOfFrame;
    case kStuffByte:
      UnstuffMask = kStuffXor;
      return before;
    case kEscapeByte:
      return before | kStatusEscape;
    default: {
      const auto data = static_cast<uint8_t>(byte ^ UnstuffMask);
      UnstuffMask = 0;
      if ((Status & kStatusFrameOpen) == 0) return Status | kStatusCharacter | data;
      if (FrameLength < kMaxFramePayload) FrameBuffer[FrameLength++] = data;
      return Status;
    }
  }
}

void FrameDecoder::SetLines(bool ctsOn, bool dsrOn) {
  Status = ctsOn ? Without(Status, kStatusCtsOff) : Status | kStatusCtsOff;
  Status = dsrOn ? Without(Status, kStatusDsrOff) : Status | kStatusDsrOff;
}

void FrameDecoder::Reset() {
  Status = kStatusReady;
  UnstuffMask = 0;
  FrameLength = 0;
  completed_.clear();
}

bool FrameDecoder::TakeReady() {
  if ((Status & kStatusReady) == 0) return false;
  Status = Without(Status, kStatusReady);
  return true;
}

int FrameDecoder::ReadFrame(uint8_t* dest, int max) {
  if (completed_.empty()) return 0;
  const std::vector<uint8_t> frame = std::move(completed_.front());
  completed_.pop_front();
  if (completed_.empty()) Status = Without(Status, kStatusFrameReady);
  const int count = std::min(static_cast<int>(frame.size()), std::max(max, 0));
  if (count > 0) std::memcpy(dest, frame.data(), static_cast<std::size_t>(count));
  return count;
}

}  // namespace mirel
