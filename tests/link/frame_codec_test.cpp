// The frame codec of the port object: coding of sent frames, decoding of received bytes into the
// status word and the frame buffer, and reading a received frame.
#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "link/sim.h"
#include "support/rig.h"

namespace mirel {
namespace {

using Bytes = std::vector<uint8_t>;
using test::Rig;
using test::ScriptedSerial;

class FrameCodecTest : public ::testing::Test {
 protected:
  Rig rig;
  std::unique_ptr<SIM> sim = rig.OpenSim(1);
  ScriptedSerial& serial = rig.ports.Port("COM1");

  // Feeds bytes through SIOGetch, one per call, and returns what each call returned.
  std::vector<uint16_t> Receive(const Bytes& bytes) {
    serial.Deliver(bytes);
    std::vector<uint16_t> returned;
    for (std::size_t i = 0; i < bytes.size(); ++i) returned.push_back(sim->SIOGetch());
    return returned;
  }
  Bytes Buffer(int count) const { return Bytes(sim->FrameBuffer, sim->FrameBuffer + count); }
};

struct StuffingCase {
  const char* name;
  Bytes payload;
  Bytes wire;
};
void PrintTo(const StuffingCase& c, std::ostream* os) { *os << c.name; }

class SendFrameTest : public FrameCodecTest, public ::testing::WithParamInterface<StuffingCase> {};

TEST_P(SendFrameTest, CodesThePayloadBetweenStartAndEnd) {
  const StuffingCase& c = GetParam();
  EXPECT_EQ(sim->SendFrame(c.payload.data(), static_cast<int>(c.payload.size())),
            static_cast<int>(c.payload.size()));
  EXPECT_EQ(serial.Written(), c.wire);
  EXPECT_EQ(sim->Status & kStatusReady, 0);
}

INSTANTIATE_TEST_SUITE_P(
    Payloads, SendFrameTest,
    ::testing::Values(StuffingCase{"MixedSpecials",
                                   {0x01, 0x02, 0x10, 0x06},
                                   {0x02, 0x01, 0x10, 0x22, 0x10, 0x30, 0x06, 0x0D}},
                      StuffingCase{
                          "EveryCodedValue",
                          {0x02, 0x0A, 0x0D, 0x10, 0x1B},
                          {0x02, 0x10, 0x22, 0x10, 0x2A, 0x10, 0x2D, 0x10, 0x30, 0x10, 0x3B, 0x0D}},
                      StuffingCase{"UncodedValues",
                                   {0x00, 0x06, 0x20, 0x22, 0xFF},
                                   {0x02, 0x00, 0x06, 0x20, 0x22, 0xFF, 0x0D}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(FrameCodecTest, SendFrameWaitsForTheNextReadyByte) {
  const Bytes payload = {0x41, 0x42};
  ASSERT_EQ(sim->SendFrame(payload.data(), 2), 2);
  serial.ClearWritten();

  EXPECT_EQ(sim->SendFrame(payload.data(), 2), 0);
  EXPECT_TRUE(serial.Written().empty());

  Receive({kReadyByte});
  EXPECT_EQ(sim->SendFrame(payload.data(), 2), 2);
  EXPECT_EQ(serial.Written(), (Bytes{0x02, 0x41, 0x42, 0x0D}));
}

TEST_F(FrameCodecTest, SendFrameOfNothingSendsNothingAndKeepsReady) {
  EXPECT_EQ(sim->SendFrame(nullptr, 0), 0);
  EXPECT_TRUE(serial.Written().empty());
  EXPECT_NE(sim->Status & kStatusReady, 0);
}

TEST_F(FrameCodecTest, SendFrameThatCannotBeWrittenFailsWithOneMessage) {
  serial.Fail(test::SerialCall::WriteByte, "write refused", 2);
  const Bytes payload = {0x41, 0x42, 0x43};
  EXPECT_EQ(sim->SendFrame(payload.data(), 3), 0);
  EXPECT_EQ(serial.Written(), (Bytes{0x02, 0x41}));
  ASSERT_EQ(rig.Captions(), std::vector<std::string>{"LastError - Put"});
  EXPECT_EQ(rig.operatorServices.Messages()[0].text, "write refused");
}

struct DecodeCase {
  const char* name;
  Bytes received;
  std::vector<uint16_t> returned;  // by each SIOGetch, starting from Status 0
  uint16_t status;                 // Status afterwards
  Bytes buffer;                    // the frame's payload, when status has kStatusFrameReady
};
void PrintTo(const DecodeCase& c, std::ostream* os) { *os << c.name; }

class DecodeTest : public FrameCodecTest, public ::testing::WithParamInterface<DecodeCase> {};

TEST_P(DecodeTest, SetsTheStatusAndCollectsTheFrame) {
  const DecodeCase& c = GetParam();
  sim->Status = 0;
  EXPECT_EQ(Receive(c.received), c.returned);
  EXPECT_EQ(sim->Status, c.status);
  if (c.status & kStatusFrameReady) {
    EXPECT_EQ(sim->FrameLength, static_cast<int>(c.buffer.size()));
    Bytes expected = c.buffer;
    expected.push_back(0);
    EXPECT_EQ(Buffer(sim->FrameLength + 1), expected);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Sequences, DecodeTest,
    ::testing::Values(
        DecodeCase{"StuffedByteInFrame",
                   {0x02, 0x41, 0x10, 0x22, 0x0D},
                   {0x0800, 0x0800, 0x0800, 0x0800, 0x4000},
                   0x4000,
                   {0x41, 0x02}},
        DecodeCase{"SecondStartRestartsTheFrame",
                   {0x02, 0x41, 0x42, 0x02, 0x43, 0x0D},
                   {0x0800, 0x0800, 0x0800, 0x0800, 0x0800, 0x4000},
                   0x4000,
                   {0x43}},
        DecodeCase{"NewFrameReplacesAnUnreadOne",
                   {0x02, 0x41, 0x0D, 0x02, 0x42, 0x0D},
                   {0x0800, 0x0800, 0x4000, 0x4800, 0x4800, 0x4000},
                   0x4000,
                   {0x42}},
        DecodeCase{"LineFeedInFrameIsReturnedNotStored",
                   {0x02, 0x41, 0x0A, 0x42, 0x0D},
                   {0x0800, 0x0800, 0x890A, 0x0900, 0x4000},
                   0x4000,
                   {0x41, 0x42}},
        DecodeCase{"ReadyAndEscapeInFrameAreSignals",
                   {0x02, 0x06, 0x1B, 0x41, 0x0D},
                   {0x0800, 0x0A00, 0x0E00, 0x0A00, 0x4200},
                   0x4200,
                   {0x41}},
        DecodeCase{"StuffMaskOutlastsASignal",
                   {0x02, 0x10, 0x06, 0x26, 0x0D},
                   {0x0800, 0x0800, 0x0A00, 0x0A00, 0x4200},
                   0x4200,
                   {0x06}},
        DecodeCase{"EmptyFrame", {0x02, 0x0D}, {0x0800, 0x4000}, 0x4000, {}},
        DecodeCase{"ReadyByte", {0x06}, {0x0200}, 0x0200, {}},
        DecodeCase{"CharacterOutsideFrame", {'O'}, {0x804F}, 0x0000, {}},
        DecodeCase{"StuffedCharacterOutsideFrame", {0x10, 0x61}, {0x0000, 0x8041}, 0x0000, {}},
        DecodeCase{"LineEndOutsideFrame", {0x0A, 0x0D}, {0x810A, 0x810D}, 0x0000, {}},
        DecodeCase{"EscapeIsReturnedOnly", {0x1B}, {0x0400}, 0x0000, {}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(FrameCodecTest, NothingQueuedReturnsTheKeptBits) {
  sim->Status = kStatusReady | kStatusFrameReady;
  EXPECT_EQ(sim->SIOGetch(), kStatusReady | kStatusFrameReady);
}

struct LinesCase {
  bool cts;
  bool dsr;
  uint16_t status;
};
void PrintTo(const LinesCase& c, std::ostream* os) { *os << "cts " << c.cts << " dsr " << c.dsr; }

class ModemLinesTest : public FrameCodecTest, public ::testing::WithParamInterface<LinesCase> {};

TEST_P(ModemLinesTest, EveryStepRefreshesTheLineBits) {
  sim->Status = kStatusReady | kStatusCtsOff | kStatusDsrOff;
  serial.SetLines(GetParam().cts, GetParam().dsr);
  EXPECT_EQ(sim->SIOGetch(), GetParam().status);
  EXPECT_EQ(sim->Status, GetParam().status);
}

INSTANTIATE_TEST_SUITE_P(Lines, ModemLinesTest,
                         ::testing::Values(LinesCase{true, true, 0x0200},
                                           LinesCase{false, true, 0x1200},
                                           LinesCase{true, false, 0x2200},
                                           LinesCase{false, false, 0x3200}));

struct ReadCase {
  const char* name;
  Bytes received;
  int max;
  Bytes copied;
};
void PrintTo(const ReadCase& c, std::ostream* os) { *os << c.name; }

class ReadFrameTest : public FrameCodecTest, public ::testing::WithParamInterface<ReadCase> {};

TEST_P(ReadFrameTest, CopiesAtMostMaxAndTakesTheFrame) {
  const ReadCase& c = GetParam();
  Receive(c.received);
  uint8_t dest[8] = {};
  EXPECT_EQ(sim->ReadFrame(dest, c.max), static_cast<int>(c.copied.size()));
  EXPECT_EQ(Bytes(dest, dest + c.copied.size()), c.copied);
  EXPECT_EQ(sim->Status & kStatusFrameReady, 0);
  EXPECT_EQ(sim->ReadFrame(dest, 8), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Limits, ReadFrameTest,
    ::testing::Values(ReadCase{"MaxBelowLength", {0x02, 0x41, 0x10, 0x22, 0x0D}, 1, {0x41}},
                      ReadCase{"MaxAboveLength", {0x02, 0x41, 0x10, 0x22, 0x0D}, 8, {0x41, 0x02}},
                      ReadCase{"MaxZero", {0x02, 0x41, 0x0D}, 0, {}},
                      ReadCase{"EmptyFrame", {0x02, 0x0D}, 8, {}},
                      ReadCase{"FrameStillOpen", {0x02, 0x41}, 8, {}},
                      ReadCase{"NoFrame", {0x41}, 8, {}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(FrameCodecTest, OverlongFrameKeepsItsFirst1023Bytes) {
  Bytes received = {kStartOfFrame};
  for (int i = 0; i < 1500; ++i) received.push_back(static_cast<uint8_t>(0x30 + i % 64));
  received.push_back(kEndOfFrame);
  Receive(received);

  EXPECT_EQ(sim->FrameLength, kMaxFramePayload);
  EXPECT_EQ(sim->FrameBuffer[kMaxFramePayload], 0);
  std::vector<uint8_t> dest(2048);
  ASSERT_EQ(sim->ReadFrame(dest.data(), 2048), kMaxFramePayload);
  EXPECT_TRUE(std::equal(dest.begin(), dest.begin() + kMaxFramePayload, received.begin() + 1));

  // The link goes on normally with the next frame.
  Receive({0x02, 0x41, 0x0D});
  EXPECT_EQ(sim->FrameLength, 1);
  EXPECT_EQ(sim->FrameBuffer[0], 0x41);
}

}  // namespace
}  // namespace mirel
