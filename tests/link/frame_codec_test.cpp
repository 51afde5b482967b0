// The frame codec: coding of command frames, decoding of received bytes into the status word and
// the queue of completed frames, and reading the completed frames.
#include "link/frame_codec.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

namespace mirel {
namespace {

using Bytes = std::vector<uint8_t>;

struct StuffingCase {
  const char* name;
  Bytes payload;
  Bytes wire;
};
void PrintTo(const StuffingCase& c, std::ostream* os) { *os << c.name; }

class EncodeFrameTest : public ::testing::TestWithParam<StuffingCase> {};

TEST_P(EncodeFrameTest, CodesThePayloadBetweenStartAndEnd) {
  EXPECT_EQ(EncodeFrame(GetParam().payload), GetParam().wire);
}

// A coded value goes out as 0x10 followed by the value XOR 0x20: 0x02 becomes 0x10 0x22, and 0x10
// itself becomes 0x10 0x30. A payload byte 0x22 needs no coding, because it has a second meaning
// only after 0x10. An empty payload still gives a start and an end.
INSTANTIATE_TEST_SUITE_P(Payloads, EncodeFrameTest,
                         ::testing::Values(StuffingCase{"MixedSpecials",
                                                        {0x01, 0x02, 0x10, 0x06},
                                                        {0x02, 0x01, 0x10, 0x22, 0x10, 0x30, 0x06,
                                                         0x0D}},
                                           StuffingCase{"EveryCodedValue",
                                                        {0x02, 0x0A, 0x0D, 0x10, 0x1B},
                                                        {0x02, 0x10, 0x22, 0x10, 0x2A, 0x10, 0x2D,
                                                         0x10, 0x30, 0x10, 0x3B, 0x0D}},
                                           StuffingCase{"UncodedValues",
                                                        {0x00, 0x06, 0x20, 0x22, 0xFF},
                                                        {0x02, 0x00, 0x06, 0x20, 0x22, 0xFF, 0x0D}},
                                           StuffingCase{"Empty", {}, {0x02, 0x0D}}),
                         [](const auto& info) { return std::string(info.param.name); });

// Every frame that waits, oldest first; afterwards none waits.
std::vector<Bytes> ReadAll(FrameDecoder& decoder) {
  std::vector<Bytes> frames;
  // The status bit ends the loop, not the length ReadFrame returns: a completed empty frame also
  // has length 0, and stopping there would leave the frames behind it unread.
  while (decoder.StatusWord() & kStatusFrameReady) {
    // One byte more than the longest payload, so a decoder that kept too much would show up as a
    // longer frame instead of being cut here.
    Bytes frame(kMaxFramePayload + 1);
    frame.resize(static_cast<std::size_t>(decoder.ReadFrame(frame.data(), kMaxFramePayload + 1)));
    frames.push_back(frame);
  }
  return frames;
}

struct DecodeCase {
  const char* name;
  Bytes received;
  std::vector<uint16_t> returned;  // for each byte, starting from status 0
  uint16_t status;                 // the kept bits afterwards
  std::vector<Bytes> frames;       // the completed frames, oldest first
};
void PrintTo(const DecodeCase& c, std::ostream* os) { *os << c.name; }

class DecodeTest : public ::testing::TestWithParam<DecodeCase> {};

TEST_P(DecodeTest, SetsTheStatusAndQueuesTheFrames) {
  const DecodeCase& c = GetParam();
  FrameDecoder decoder;
  std::vector<uint16_t> returned;
  for (const uint8_t byte : c.received) returned.push_back(decoder.Decode(byte));
  EXPECT_EQ(returned, c.returned);
  // The kept status can differ from what Decode returned last: an 'O' outside a frame returns
  // 0x804F, yet the status word then reads 0, because a character is reported for its own byte
  // only.
  EXPECT_EQ(decoder.StatusWord(), c.status);
  EXPECT_EQ(ReadAll(decoder), c.frames);
  // Reading the last frame clears the frame-ready bit and leaves the others, so 0x4200 becomes
  // 0x0200.
  EXPECT_EQ(decoder.StatusWord(), c.status & ~kStatusFrameReady);
}

// Bits seen in the rows: 0x0800 while a frame is open, 0x4000 while a completed one waits, 0x0200
// after a ready byte, 0x0400 for an escape, and 0x8000 with a character in the low byte. In
// UnreadFramesWaitInTurn the second start therefore returns 0x4800. In StuffMaskOutlastsASignal
// the 0x06 after 0x10 counts as a ready signal and does not use up the pending mask, so 0x26 is
// stored as 0x26 XOR 0x20 = 0x06.
INSTANTIATE_TEST_SUITE_P(
    Sequences, DecodeTest,
    ::testing::Values(
        DecodeCase{"StuffedByteInFrame",
                   {0x02, 0x41, 0x10, 0x22, 0x0D},
                   {0x0800, 0x0800, 0x0800, 0x0800, 0x4000},
                   0x4000,
                   {{0x41, 0x02}}},
        DecodeCase{"SecondStartRestartsTheFrame",
                   {0x02, 0x41, 0x42, 0x02, 0x43, 0x0D},
                   {0x0800, 0x0800, 0x0800, 0x0800, 0x0800, 0x4000},
                   0x4000,
                   {{0x43}}},
        DecodeCase{"UnreadFramesWaitInTurn",
                   {0x02, 0x41, 0x0D, 0x02, 0x42, 0x0D},
                   {0x0800, 0x0800, 0x4000, 0x4800, 0x4800, 0x4000},
                   0x4000,
                   {{0x41}, {0x42}}},
        DecodeCase{"LineFeedInFrameIsReturnedNotStored",
                   {0x02, 0x41, 0x0A, 0x42, 0x0D},
                   {0x0800, 0x0800, 0x890A, 0x0900, 0x4000},
                   0x4000,
                   {{0x41, 0x42}}},
        DecodeCase{"ReadyAndEscapeInFrameAreSignals",
                   {0x02, 0x06, 0x1B, 0x41, 0x0D},
                   {0x0800, 0x0A00, 0x0E00, 0x0A00, 0x4200},
                   0x4200,
                   {{0x41}}},
        DecodeCase{"StuffMaskOutlastsASignal",
                   {0x02, 0x10, 0x06, 0x26, 0x0D},
                   {0x0800, 0x0800, 0x0A00, 0x0A00, 0x4200},
                   0x4200,
                   {{0x06}}},
        DecodeCase{"EmptyFrame", {0x02, 0x0D}, {0x0800, 0x4000}, 0x4000, {{}}},
        DecodeCase{"FrameStillOpen", {0x02, 0x41}, {0x0800, 0x0800}, 0x0800, {}},
        DecodeCase{"ReadyByte", {0x06}, {0x0200}, 0x0200, {}},
        DecodeCase{"CharacterOutsideFrame", {'O'}, {0x804F}, 0x0000, {}},
        DecodeCase{"StuffedCharacterOutsideFrame", {0x10, 0x61}, {0x0000, 0x8041}, 0x0000, {}},
        DecodeCase{"LineEndOutsideFrame", {0x0A, 0x0D}, {0x810A, 0x810D}, 0x0000, {}},
        DecodeCase{"EscapeIsReturnedOnly", {0x1B}, {0x0400}, 0x0000, {}}),
    [](const auto& info) { return std::string(info.param.name); });

struct LinesCase {
  bool cts;
  bool dsr;
  uint16_t status;
};
void PrintTo(const LinesCase& c, std::ostream* os) { *os << "cts " << c.cts << " dsr " << c.dsr; }

class LineBitsTest : public ::testing::TestWithParam<LinesCase> {};

TEST_P(LineBitsTest, FollowTheLinesAndLeaveTheOtherBits) {
  FrameDecoder decoder;
  decoder.Reset();
  // Sets both line bits first, so the next call has to clear bits as well. Without it the row with
  // both lines on would pass even if SetLines cleared nothing.
  decoder.SetLines(false, false);
  decoder.SetLines(GetParam().cts, GetParam().dsr);
  EXPECT_EQ(decoder.StatusWord(), GetParam().status);
}

// CTS off gives 0x1000 and DSR off gives 0x2000; the 0x0200 in each row is the ready bit left by
// Reset.
INSTANTIATE_TEST_SUITE_P(Lines, LineBitsTest,
                         ::testing::Values(LinesCase{true, true, 0x0200},
                                           LinesCase{false, true, 0x1200},
                                           LinesCase{true, false, 0x2200},
                                           LinesCase{false, false, 0x3200}));

TEST(FrameDecoderTest, EachReadySignalLetsOneFrameGo) {
  FrameDecoder decoder;
  EXPECT_FALSE(decoder.TakeReady());  // not ready before the negotiation
  decoder.Reset();
  EXPECT_TRUE(decoder.TakeReady());
  EXPECT_FALSE(decoder.TakeReady());
  // Two ready bytes in a row allow one frame, not two: readiness is a flag, and the second byte
  // finds it already set.
  decoder.Decode(kReadyByte);
  decoder.Decode(kReadyByte);
  EXPECT_TRUE(decoder.TakeReady());
  EXPECT_FALSE(decoder.TakeReady());
}

struct ReadCase {
  const char* name;
  Bytes received;
  int max;
  Bytes copied;
};
void PrintTo(const ReadCase& c, std::ostream* os) { *os << c.name; }

class ReadFrameTest : public ::testing::TestWithParam<ReadCase> {};

TEST_P(ReadFrameTest, CopiesAtMostMaxAndTakesTheFrame) {
  const ReadCase& c = GetParam();
  FrameDecoder decoder;
  for (const uint8_t byte : c.received) decoder.Decode(byte);
  uint8_t dest[8] = {};
  EXPECT_EQ(decoder.ReadFrame(dest, c.max), static_cast<int>(c.copied.size()));
  EXPECT_EQ(Bytes(dest, dest + c.copied.size()), c.copied);
  // A read takes the whole frame, however little was copied: with max 1 the payload 0x41 0x02
  // yields 0x41, and the 0x02 is gone at the next read. A max of 0 or -1 copies nothing but still
  // discards the frame.
  EXPECT_EQ(decoder.StatusWord() & kStatusFrameReady, 0);
  EXPECT_EQ(decoder.ReadFrame(dest, 8), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Limits, ReadFrameTest,
    ::testing::Values(ReadCase{"MaxBelowLength", {0x02, 0x41, 0x10, 0x22, 0x0D}, 1, {0x41}},
                      ReadCase{"MaxAboveLength", {0x02, 0x41, 0x10, 0x22, 0x0D}, 8, {0x41, 0x02}},
                      ReadCase{"MaxZero", {0x02, 0x41, 0x0D}, 0, {}},
                      ReadCase{"MaxNegative", {0x02, 0x41, 0x0D}, -1, {}},
                      ReadCase{"EmptyFrame", {0x02, 0x0D}, 8, {}},
                      ReadCase{"FrameStillOpen", {0x02, 0x41}, 8, {}},
                      ReadCase{"NoFrame", {0x41}, 8, {}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(FrameDecoderTest, OverlongFrameKeepsItsFirst1023Bytes) {
  FrameDecoder decoder;
  Bytes received = {kStartOfFrame};
  // The values run from 0x30 to 0x6F, clear of the control and coded values, so one wire byte is
  // one payload byte and the expected frame can be cut straight out of received.
  for (int i = 0; i < 1500; ++i) received.push_back(static_cast<uint8_t>(0x30 + i % 64));
  received.push_back(kEndOfFrame);
  for (const uint8_t byte : received) decoder.Decode(byte);
  for (const uint8_t byte : Bytes{0x02, 0x41, 0x0D}) decoder.Decode(byte);

  const std::vector<Bytes> frames = ReadAll(decoder);
  ASSERT_EQ(frames.size(), 2u);
  // The added 1 skips the start byte. Of the 1500 payload bytes the last 477 are dropped.
  EXPECT_EQ(frames[0], Bytes(received.begin() + 1, received.begin() + 1 + kMaxFramePayload));
  EXPECT_EQ(frames[1], Bytes{0x41});  // the link goes on normally with the next frame
}

TEST(FrameDecoderTest, AFullQueueDropsTheNewestFrame) {
  FrameDecoder decoder;
  const auto capacity = static_cast<int>(FrameDecoder::kFrameQueueCapacity);
  // Runs one past the capacity, so the frame holding 0x30 + capacity is the one that finds the
  // queue full.
  for (int i = 0; i <= capacity; ++i) {
    // This must hold for the dropped frame too: its bytes may not come back as characters received
    // outside a frame.
    for (const uint8_t byte : Bytes{kStartOfFrame, static_cast<uint8_t>(0x30 + i), kEndOfFrame})
      EXPECT_EQ(decoder.Decode(byte) & kStatusCharacter, 0);
  }
  std::vector<Bytes> expected;
  for (int i = 0; i < capacity; ++i) expected.push_back({static_cast<uint8_t>(0x30 + i)});
  EXPECT_EQ(ReadAll(decoder), expected);

  // Room again once the frames were read.
  for (const uint8_t byte : Bytes{0x02, 0x41, 0x0D}) decoder.Decode(byte);
  EXPECT_EQ(ReadAll(decoder), std::vector<Bytes>{{0x41}});
}

TEST(FrameDecoderTest, ResetForgetsEverythingReceived) {
  FrameDecoder decoder;
  // Leaves one completed frame unread, a second one open with 0x42 in it, and a stuff byte waiting
  // for its partner. Were the second frame still open after Reset, the 0x43 and 0x0D below would
  // complete it.
  for (const uint8_t byte : Bytes{0x02, 0x41, 0x0D, 0x02, 0x42, 0x10}) decoder.Decode(byte);
  decoder.Reset();
  EXPECT_EQ(decoder.StatusWord(), kStatusReady);
  for (const uint8_t byte : Bytes{0x43, 0x0D}) decoder.Decode(byte);  // not in a frame now
  EXPECT_TRUE(ReadAll(decoder).empty());
}

}  // namespace
}  // namespace mirel
