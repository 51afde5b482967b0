#include "link/line_poller.h"

#include <array>
#include <cstddef>

namespace mirel {
namespace {

// A station event frame carries the words 1 and the event; a fifth byte is tolerated.
constexpr int kEventFrameBuffer = 10;
constexpr int kEventFrameLength = 4;
constexpr int kEventFrameLengthWithPad = 5;

int16_t Word(const std::array<uint8_t, kEventFrameBuffer>& bytes, std::size_t index) {
  // Low byte first: 01 00 05 00 gives word 0 = 1 and word 1 = 5.
  return static_cast<int16_t>(bytes[2 * index] | bytes[2 * index + 1] << 8);
}

}  // namespace

LinePoller::LinePoller(ModuleLink& link, ExchangeEmulation& exchange)
    : link_(link), exchange_(exchange) {}

int16_t LinePoller::PollLineState() {
  if (pollGuard_.test_and_set(std::memory_order_acquire)) return kPollBusy;
  std::optional<int16_t> result;
  for (int channel = 0; channel < 2 && !result; ++channel) {
    if (link_.IsModulePresent(channel)) result = PollChannel(channel);
  }
  if (result != kPollStateChanged) pollGuard_.clear(std::memory_order_release);
  return result.value_or(kPollNothing);
}

void LinePoller::StationChangeFinished() { pollGuard_.clear(std::memory_order_release); }

std::optional<int16_t> LinePoller::PollChannel(int channel) {
  SIM* port = link_.Port[channel].get();
  if (port == nullptr) return std::nullopt;
  const uint16_t status = port->TakeInFrame();
  // Returning here leaves a frame completed in the same pass in the decoder for a later poll.
  if (status & kStatusCharacter) return kPollStrayCharacter;
  if (status & kStatusDsrOff) return kPollDsrOff;
  if (status & kStatusCtsOff) return kPollCtsOff;
  if ((status & kStatusFrameReady) == 0) return std::nullopt;

  std::array<uint8_t, kEventFrameBuffer> frame{};
  const int length = port->ReadFrame(frame.data(), kEventFrameBuffer);
  const bool isEvent = (length == kEventFrameLength || length == kEventFrameLengthWithPad) &&
                       Word(frame, 0) == kStationEventWord;
  if (!isEvent) return std::nullopt;  // any other frame is dropped
  return exchange_.ExchangeEvent(channel, Word(frame, 1));
}

}  // namespace mirel
