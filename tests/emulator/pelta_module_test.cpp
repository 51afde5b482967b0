// The module's side of the link: lines, speed negotiation, identification, ready byte, events.
#include "pelta_module.h"

#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "support/module_wire.h"

namespace mirel::emu {
namespace {

using test::CommandFrame;
using test::InFrame;
using test::kPowerUpRate;
using test::OutputItem;
using test::Outside;
using test::ReadAll;
using test::SplitOutput;
using test::Write;

using Bytes = std::vector<uint8_t>;

// Holds one module that runs on a hand-driven clock. The clock moves only when a test calls
// Advance, so a delay can be checked to the millisecond: nothing one millisecond before, the bytes
// at the due time. With Pacing::Unpaced the bytes take no time on the line, and answer delays are
// all that remains.
class ModuleTest : public ::testing::Test {
 protected:
  ModuleTest() : module(clock, Pacing::Unpaced) {}

  // Reduces the receipt log to its kinds, in log order, so that one comparison checks both which
  // sequences the module recognised and that nothing else was logged between them.
  std::vector<ReceiptKind> Kinds() const {
    std::vector<ReceiptKind> kinds;
    for (const Receipt& receipt : module.Receipts()) kinds.push_back(receipt.kind);
    return kinds;
  }

  // Must stay above module. Members are initialised in declaration order and module is built from
  // clock, so the other order would hand it a clock that does not exist yet. It also makes the
  // clock outlive the module.
  ManualClock clock{1000};
  PeltaModule module;
};

// ---- speed negotiation ----

struct SpeedCase {
  // Third byte of the request, sent as the ASCII character: '4' goes out as 0x34 after '$' and
  // 'S'.
  char code;
  uint32_t rate;
};

// GoogleTest finds this by argument-dependent lookup and uses it to name the parameter in failure
// messages. Without it a struct is printed as raw bytes.
void PrintTo(const SpeedCase& c, std::ostream* os) { *os << c.code; }

class SpeedRequestTest : public ModuleTest, public ::testing::WithParamInterface<SpeedCase> {};

// Walks through one speed change on a time line. The request arrives at 0 ms with a latency of 5
// ms, so the module stays at the old rate until the echo leaves at 5 ms, and from then on it
// listens at c.rate. The cases leave out 9600, because the early byte at 4 ms counts as garbage
// only if the two rates differ.
TEST_P(SpeedRequestTest, EchoesWithinLatencyThenSwitchesSpeed) {
  const SpeedCase c = GetParam();
  module.SetAnswerLatency(5);
  const Bytes request = {'$', 'S', static_cast<uint8_t>(c.code)};
  Write(module, request);

  // One millisecond before the latency ends: the echo must not be visible to the host yet.
  clock.Advance(4);
  EXPECT_EQ(module.HostQueued(), 0);
  // A byte at the new rate before the echo is out still meets the old rate.
  module.HostWrite(0x0D, c.rate);
  clock.Advance(1);
  // The echo still leaves at the old speed, so it is read without naming c.rate. A host that
  // changed its own speed before reading would see these three bytes garbled.
  EXPECT_EQ(ReadAll(module), request);
  EXPECT_EQ(module.State().bitRate, c.rate);

  Write(module, {0x0D}, c.rate);
  clock.Advance(5);
  const Bytes answer = ReadAll(module, c.rate);
  // An assertion rather than an expectation, because front() on an empty vector is undefined.
  ASSERT_FALSE(answer.empty());
  EXPECT_EQ(answer.front(), 0x0D);
  // The early 0x0D and the later one are the same byte. Only the rate in force when each arrived
  // makes the first Garbage and the second LinkCheck.
  EXPECT_EQ(Kinds(),
            (std::vector{ReceiptKind::SpeedRequest, ReceiptKind::Garbage, ReceiptKind::LinkCheck}));
}

INSTANTIATE_TEST_SUITE_P(EveryCode, SpeedRequestTest,
                         ::testing::Values(SpeedCase{'1', 2400}, SpeedCase{'2', 4800},
                                           SpeedCase{'4', 19200}, SpeedCase{'5', 38400},
                                           SpeedCase{'6', 57600}, SpeedCase{'7', 115200}),
                         [](const auto& info) { return std::to_string(info.param.rate); });

TEST_F(ModuleTest, UnknownSpeedCodeIsNotEchoedAndKeepsTheSpeed) {
  // '3' is the gap inside the range of valid codes, '0' and '8' lie just outside it, and 'S'
  // repeats the byte before it, which must not be taken as the start of something new. The speed
  // stays the same after each failure, so every round can write at the default rate.
  for (const char code : {'3', '0', '8', 'S'}) {
    // The log grows across rounds. Without clearing it, the size check of two receipts would hold
    // for the first code and fail for the second.
    module.ClearLogs();
    Write(module, {'$', 'S', static_cast<uint8_t>(code)});
    clock.Advance(100);
    EXPECT_TRUE(ReadAll(module).empty()) << code;
    EXPECT_EQ(module.State().bitRate, kPowerUpRate) << code;
    const std::vector<Receipt> receipts = module.Receipts();
    ASSERT_EQ(receipts.size(), 2u) << code;
    // When the third byte does not fit, the part matched so far is logged as one stray of two
    // bytes, and the byte that broke the match is logged as a stray of its own.
    EXPECT_EQ(receipts[0].kind, ReceiptKind::Stray);
    EXPECT_EQ(receipts[0].bytes, (Bytes{'$', 'S'}));
    EXPECT_EQ(receipts[1].bytes, (Bytes{static_cast<uint8_t>(code)}));
  }
}

TEST_F(ModuleTest, EchoFaultModes) {
  // In this mode the module answers with three bytes whose last differs from the requested code,
  // and it does not change speed itself. That is why the second half of the test can go on writing
  // at the default rate.
  module.SetEchoMode(EchoMode::WrongSpeedCode);
  Write(module, {'$', 'S', '4'});
  clock.Advance(100);
  const Bytes echo = ReadAll(module);
  ASSERT_EQ(echo.size(), 3u);
  EXPECT_EQ(echo[0], '$');
  EXPECT_EQ(echo[1], 'S');
  EXPECT_NE(echo[2], '4');
  EXPECT_EQ(module.State().bitRate, kPowerUpRate);

  module.SetEchoMode(EchoMode::Silent);
  // Silence covers the link check as well as the speed request: the 0x0D gets no echo even after a
  // full second, and the link stays closed.
  Write(module, {'$', 'S', '4', 0x0D});
  clock.Advance(1000);
  EXPECT_TRUE(ReadAll(module).empty());
  EXPECT_EQ(module.State().bitRate, kPowerUpRate);
  EXPECT_FALSE(module.State().linkOpen);
}

// ---- link check and identification ----

struct IdentificationCase {
  const char* name;
  // Edits a default set of options in place, so a case states only what differs from the normal
  // identification.
  std::function<void(IdentificationOptions&)> change;
  // Gets the options after change has run, so a case can refer to o.block instead of building the
  // block again.
  std::function<std::vector<OutputItem>(const IdentificationOptions&)> expected;
};

void PrintTo(const IdentificationCase& c, std::ostream* os) { *os << c.name; }

class IdentificationTest : public ModuleTest,
                           public ::testing::WithParamInterface<IdentificationCase> {};

TEST_P(IdentificationTest, LinkCheckIsEchoedAndFollowedByTheIdentification) {
  IdentificationOptions options;
  GetParam().change(options);
  module.SetIdentification(options);
  Write(module, {0x0D});

  // Relies on a delay of at least 1 ms, since a delay of 0 has no moment at which the echo stands
  // alone. With the 900 ms of OtherTextLate, the echo is read at 899 ms and the rest at 900 ms.
  clock.Advance(options.delayMs - 1);
  EXPECT_EQ(ReadAll(module), Bytes{0x0D}) << "only the echo before the identification";
  clock.Advance(1);
  std::vector<OutputItem> expected = GetParam().expected(options);
  // Splits the raw bytes into what came outside a frame and what came inside one, with the
  // stuffing undone. Comparing the whole list checks the order of text and frame, and that a part
  // switched off is missing.
  std::vector<OutputItem> output = SplitOutput(ReadAll(module));
  // The echo was read on its own above.
  EXPECT_EQ(output, expected);
  EXPECT_TRUE(module.State().linkOpen);
}

const std::string kText(kIdentificationText);

// Makes a block of the wrong length from the default one of 50 bytes: 49 cuts off the last byte,
// 60 appends ten bytes of 0x5A. The fill is not zero, so it cannot be mistaken for the zero bytes
// of a normal block, and it needs no stuffing.
std::vector<uint8_t> Resized(size_t size) {
  std::vector<uint8_t> block = IdentificationBlock(ModuleIdentity{});
  block.resize(size, 0x5A);
  return block;
}

INSTANTIATE_TEST_SUITE_P(
    Variants, IdentificationTest,
    ::testing::Values(
        IdentificationCase{"TextThenBlock", [](IdentificationOptions&) {},
                           [](const IdentificationOptions& o) {
                             return std::vector{Outside(kText), InFrame(o.block)};
                           }},
        IdentificationCase{"FrameFirst", [](IdentificationOptions& o) { o.frameFirst = true; },
                           [](const IdentificationOptions& o) {
                             return std::vector{InFrame(o.block), Outside(kText)};
                           }},
        IdentificationCase{
            "NoText", [](IdentificationOptions& o) { o.sendText = false; },
            [](const IdentificationOptions& o) { return std::vector{InFrame(o.block)}; }},
        IdentificationCase{
            "NoFrame", [](IdentificationOptions& o) { o.sendFrame = false; },
            [](const IdentificationOptions&) { return std::vector{Outside(kText)}; }},
        IdentificationCase{"ShortBlock", [](IdentificationOptions& o) { o.block = Resized(49); },
                           [](const IdentificationOptions&) {
                             // The odd length must come through unchanged: the module sends the
                             // block it was given and neither pads nor trims it to 50 bytes.
                             return std::vector{Outside(kText), InFrame(Resized(49))};
                           }},
        IdentificationCase{"LongBlock", [](IdentificationOptions& o) { o.block = Resized(60); },
                           [](const IdentificationOptions&) {
                             return std::vector{Outside(kText), InFrame(Resized(60))};
                           }},
        IdentificationCase{"OtherTextLate",
                           [](IdentificationOptions& o) {
                             o.text = "\r\nOther firmware";
                             o.delayMs = 900;
                           },
                           [](const IdentificationOptions& o) {
                             return std::vector{Outside("\r\nOther firmware"), InFrame(o.block)};
                           }}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ModuleTest, IdentificationBlockCarriesTheFieldsLittleEndianAndStuffed) {
  // Values whose bytes the frame has to code: 0x02, 0x06, 0x0A, 0x0D, 0x10, 0x1B.
  ModuleIdentity identity;
  // The low byte goes first, so this word is 0x06, 0x0D in the block, and both bytes have to be
  // coded on the wire. The next two words cover 0x10 with 0x1B and 0x02 with 0x0A in the same way.
  identity.HardwareCode = 0x0D06;
  identity.SerialNumber = 0x1B10;
  identity.FirmwareVersion = 0x0A02;
  identity.ModifiedYear = 2024;
  identity.ModifiedMonth = 5;
  identity.ModifiedDay = 17;
  identity.CalibratedYear = 2025;
  identity.CalibratedMonth = 11;
  identity.CalibratedDay = 30;
  IdentificationOptions options;
  options.block = IdentificationBlock(identity);
  module.SetIdentification(options);

  Write(module, {0x0D});
  clock.Advance(1000);
  // Kept as raw bytes because the test needs both views: the split output for the field values,
  // and the wire itself to see how the bytes were coded.
  const Bytes wire = ReadAll(module);
  const std::vector<OutputItem> output = SplitOutput(wire);
  ASSERT_EQ(output.size(), 2u);
  // The first item is what precedes the frame, the echo together with the text, so the block is
  // the second.
  const Bytes& block = output[1].bytes;
  ASSERT_EQ(block.size(), 50u);
  // Puts a little-endian word together again. For offset 18 that is 0x06 | (0x0D << 8) = 0x0D06. A
  // block written high byte first would give 0x060D.
  const auto word = [&](size_t offset) { return block[offset] | (block[offset + 1] << 8); };
  EXPECT_EQ(word(18), 0x0D06);
  EXPECT_EQ(word(20), 0x1B10);
  EXPECT_EQ(word(22), 0x0A02);
  EXPECT_EQ(word(24), 2024);
  EXPECT_EQ(word(26), 5);
  EXPECT_EQ(word(28), 17);
  EXPECT_EQ(word(30), 2025);
  EXPECT_EQ(word(32), 11);
  EXPECT_EQ(word(34), 30);
  // The nine words fill the bytes 18 to 35. These four offsets are the first and last byte on
  // either side of them, so a field that moved by one byte would show here.
  for (size_t i : {0u, 17u, 36u, 49u}) EXPECT_EQ(block[i], 0) << i;
  // Inside the frame no raw signal byte appears: the receiver would take it as a signal.
  const auto frameStart = wire.begin() + 1 + static_cast<long>(kText.size());
  // Leaves out the frame's own first byte 0x02 and last byte 0x0D, which are signals by intention.
  // 0x10 is missing from the check below because it must appear: it announces a coded byte, which
  // follows with 0x20 added, as in 0x06 sent as 0x10 0x26.
  for (auto it = frameStart + 1; it != wire.end() - 1; ++it) {
    EXPECT_TRUE(*it != 0x02 && *it != 0x06 && *it != 0x0A && *it != 0x0D && *it != 0x1B);
  }
}

// ---- a wrong bit rate on either side ----

TEST_F(ModuleTest, BytesAtAnotherRateAreGarbageToTheModule) {
  // Each of these would have an effect at the right rate: a speed change, a link check, a command
  // and the end of the link. That way a sequence wrongly accepted cannot go unnoticed.
  const std::vector<Bytes> sequences = {
      {'$', 'S', '4'}, {0x0D}, CommandFrame({17, 5}), {0x1B, 'Z'}};
  for (const Bytes& sequence : sequences) {
    module.ClearLogs();
    Write(module, sequence, 19200);
    clock.Advance(1000);
    EXPECT_TRUE(ReadAll(module, 19200).empty());
    const std::vector<Receipt> receipts = module.Receipts();
    // One write at the wrong rate makes one receipt, however many bytes it holds. The bytes are
    // logged as the host wrote them, with the rate it used, and with the stuffing and frame bytes
    // still in place.
    ASSERT_EQ(receipts.size(), 1u);
    EXPECT_EQ(receipts[0].kind, ReceiptKind::Garbage);
    EXPECT_EQ(receipts[0].bytes, sequence);
    EXPECT_EQ(receipts[0].hostBaudRate, 19200u);
  }
  EXPECT_TRUE(module.Commands().empty());
  EXPECT_EQ(module.State().bitRate, kPowerUpRate);
  EXPECT_FALSE(module.State().linkOpen);
}

TEST_F(ModuleTest, HostAtAnotherRateReadsEveryByteGarbled) {
  Write(module, {'$', 'S', '4'});
  clock.Advance(100);
  // The echo went out at the old speed, so a host that switches before reading it gets three
  // bytes, each different from the one sent. The number of bytes is kept; only their values are
  // lost.
  const Bytes garbled = ReadAll(module, 19200);
  ASSERT_EQ(garbled.size(), 3u);
  EXPECT_NE(garbled[0], '$');
  EXPECT_NE(garbled[1], 'S');
  EXPECT_NE(garbled[2], '4');

  // The module now talks at 19200; a host still at 9600 cannot read its link check answer.
  Write(module, {0x0D}, 19200);
  clock.Advance(1000);
  const Bytes answer = ReadAll(module, kPowerUpRate);
  ASSERT_FALSE(answer.empty());
  EXPECT_NE(answer[0], 0x0D);
  EXPECT_EQ(std::string(answer.begin(), answer.end()).find(kText), std::string::npos);
}

// ---- modem lines and the physical states ----

struct LinesCase {
  const char* name;
  // Brings a running module into the state under test. The three flags after it are the lines the
  // host must then see.
  std::function<void(PeltaModule&)> act;
  bool dsr;
  bool cts;
  bool dcd;
};

void PrintTo(const LinesCase& c, std::ostream* os) { *os << c.name; }

class LinesTest : public ModuleTest, public ::testing::WithParamInterface<LinesCase> {};

TEST_P(LinesTest, FollowPowerCableAndPowerFailure) {
  GetParam().act(module);
  const ModemLines lines = module.Lines();
  EXPECT_EQ(lines.dsr, GetParam().dsr);
  EXPECT_EQ(lines.cts, GetParam().cts);
  EXPECT_EQ(lines.dcd, GetParam().dcd);
  // A module that shows no DSR takes nothing from the line and sends nothing.
  Write(module, {0x0D});
  clock.Advance(1000);
  // HostQueued and LiftHandset are both tied to DSR: with DSR on, the link check is answered and
  // the event goes out; with DSR off, nothing queues and LiftHandset reports false.
  EXPECT_EQ(module.HostQueued() > 0, GetParam().dsr);
  EXPECT_EQ(module.LiftHandset(), GetParam().dsr);
}

INSTANTIATE_TEST_SUITE_P(
    States, LinesTest,
    ::testing::Values(
        LinesCase{"Running", [](PeltaModule&) {}, true, true, false},
        LinesCase{"PoweredOff", [](PeltaModule& m) { m.PowerOff(); }, false, false, false},
        LinesCase{"CablePulled", [](PeltaModule& m) { m.UnplugCable(); }, false, false, false},
        LinesCase{"PowerFailed", [](PeltaModule& m) { m.FailPower(); }, false, false, true},
        LinesCase{"PowerFailedCablePulled",
                  [](PeltaModule& m) {
                    // After this call alone DCD would be on, as in PowerFailed. Pulling the cable
                    // afterwards takes that line away too, so the host cannot tell this state from
                    // a module that is switched off.
                    m.FailPower();
                    m.UnplugCable();
                  },
                  false, false, false},
        LinesCase{"PowerRestored",
                  [](PeltaModule& m) {
                    m.FailPower();
                    m.RestorePower();
                  },
                  true, true, false},
        LinesCase{"CablePluggedAgain",
                  [](PeltaModule& m) {
                    m.UnplugCable();
                    m.PlugCable();
                  },
                  true, true, false},
        LinesCase{"PoweredOnAgain",
                  [](PeltaModule& m) {
                    m.PowerOff();
                    m.PowerOn();
                  },
                  true, true, false}),
    [](const auto& info) { return std::string(info.param.name); });

// Withholding CTS does not refuse the bytes. The frame waits unread, so there is no receipt and no
// ready byte, and it is handled once the module accepts data again.
TEST_F(ModuleTest, WhileNotAcceptingDataCtsIsOffAndWrittenBytesWait) {
  module.SetAcceptingData(false);
  const ModemLines lines = module.Lines();
  EXPECT_TRUE(lines.dsr);
  EXPECT_FALSE(lines.cts);
  EXPECT_FALSE(lines.dcd);
  Write(module, CommandFrame({17, 9}));
  clock.Advance(100);
  EXPECT_TRUE(module.Receipts().empty());
  EXPECT_EQ(module.HostQueued(), 0);

  module.SetAcceptingData(true);
  EXPECT_TRUE(module.Lines().cts);
  // The clock has not moved since the module began to accept data, so the waiting frame is carried
  // out at once. Only its ready byte needs time, 3 ms by default, which the 10 ms below cover.
  EXPECT_EQ(module.State().RelayCode, 9);
  clock.Advance(10);
  EXPECT_EQ(ReadAll(module), Bytes{0x06});
}

TEST_F(ModuleTest, CablePullKeepsTheModuleStateAndPowerLossRestartsIt) {
  Write(module, {'$', 'S', '4'});
  clock.Advance(10);
  ReadAll(module);
  // Sent at the new speed. At 9600 the module would log it as garbage, and the relay check after
  // the cable pull would have nothing to find.
  Write(module, CommandFrame({17, 0x78}), 19200);
  clock.Advance(10);

  module.UnplugCable();
  module.PlugCable();
  EXPECT_EQ(module.State().bitRate, 19200u);
  EXPECT_EQ(module.State().RelayCode, 0x78);

  module.FailPower();
  module.RestorePower();
  EXPECT_EQ(module.State().bitRate, kPowerUpRate);
  // An empty value, not zero: after a restart no relay command has been received, which differs
  // from having received one with the value 0.
  EXPECT_FALSE(module.State().RelayCode.has_value());
}

// Time line: the first ready byte is due at 50 ms, with 'a' and 'b' behind it. At 50 ms all three
// have reached the host, and a second frame starts a new wait that ends at 100 ms. The cable is
// pulled at 50 ms, so the second 0x06 is lost and the three delivered bytes can still be read.
TEST_F(ModuleTest, CuttingTheLineLosesOnlyBytesStillOnTheirWay) {
  module.SetReadyDelay(50);
  Write(module, CommandFrame({17, 1}));  // ready byte due in 50 ms
  module.InjectBytes({'a', 'b'});        // due at once, but queued behind the ready byte
  clock.Advance(50);
  Write(module, CommandFrame({17, 2}));  // its ready byte still on its way
  module.UnplugCable();
  module.PlugCable();
  clock.Advance(1000);
  EXPECT_EQ(ReadAll(module), (Bytes{0x06, 'a', 'b'}));
}

TEST_F(ModuleTest, AFrameCutOffByTheCableIsLoggedAsAbandoned) {
  // The start byte and the code word 17, low byte first, with the rest of the command missing. The
  // receipt holds the two payload bytes without the 0x02, and a command cut short like this is not
  // carried out.
  Write(module, {0x02, 0x11, 0x00});
  module.UnplugCable();
  const std::vector<Receipt> receipts = module.Receipts();
  ASSERT_EQ(receipts.size(), 1u);
  EXPECT_EQ(receipts[0].kind, ReceiptKind::AbandonedFrame);
  EXPECT_EQ(receipts[0].bytes, (Bytes{0x11, 0x00}));
  EXPECT_TRUE(module.Commands().empty());
}

// ---- commands and the ready byte ----

struct ReadyCase {
  const char* name;
  bool answers;
  uint32_t delayMs;
};

void PrintTo(const ReadyCase& c, std::ostream* os) { *os << c.name; }

class ReadyTest : public ModuleTest, public ::testing::WithParamInterface<ReadyCase> {};

TEST_P(ReadyTest, EachFrameIsAnsweredOnceAfterTheDelayOrNever) {
  const ReadyCase c = GetParam();
  // Switches off only the ready byte. The frames are still taken and recorded, which is why the
  // count of three commands at the end holds for StopsAnswering too.
  module.SetReadyAnswers(c.answers);
  module.SetReadyDelay(c.delayMs);
  // A good command, one of a wrong length and one of an unknown code: each is a frame.
  const std::vector<Bytes> frames = {CommandFrame({18, 40}), CommandFrame({18}),
                                     CommandFrame({99, 1})};
  for (const Bytes& frame : frames) {
    Write(module, frame);
    // Needed for the Immediate case: delayMs is unsigned, so 0 - 1 would wrap to 4294967295 and
    // move the clock by about 49 days.
    if (c.delayMs > 0) {
      clock.Advance(c.delayMs - 1);
      EXPECT_EQ(module.HostQueued(), 0);
    }
    clock.Advance(1);
    EXPECT_EQ(ReadAll(module), c.answers ? Bytes{0x06} : Bytes{});
  }
  // A long wait after the last frame, so that a second ready byte for any of the three would have
  // arrived.
  clock.Advance(5000);
  EXPECT_TRUE(ReadAll(module).empty());
  EXPECT_EQ(module.Commands().size(), 3u);
}

INSTANTIATE_TEST_SUITE_P(Modes, ReadyTest,
                         ::testing::Values(ReadyCase{"Default", true, 3},
                                           ReadyCase{"Immediate", true, 0},
                                           ReadyCase{"Slow", true, 900},
                                           ReadyCase{"StopsAnswering", false, 3}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(ModuleTest, ShutdownMakesIdleAndEscapeZClosesTheLinkAtPowerUpSpeed) {
  Write(module, {'$', 'S', '5'});
  clock.Advance(10);
  ReadAll(module);
  Write(module, {0x0D}, 38400);
  clock.Advance(1000);
  ReadAll(module, 38400);
  EXPECT_TRUE(module.State().linkOpen);

  // The shutdown command is answered like other commands, at the speed still in force. It leaves
  // the module idle but does not change the speed, so the sequence that ends the link must also go
  // out at 38400.
  Write(module, CommandFrame({11}), 38400);
  clock.Advance(10);
  EXPECT_EQ(ReadAll(module, 38400), Bytes{0x06});
  EXPECT_TRUE(module.State().idle);
  EXPECT_EQ(module.State().shutdowns, 1);
  // Takes effect without the clock moving and brings no answer. The module is back at 9600 at
  // once, so the next byte has to be written at that rate.
  Write(module, {0x1B, 'Z'}, 38400);
  EXPECT_FALSE(module.State().linkOpen);
  EXPECT_EQ(module.State().bitRate, kPowerUpRate);

  // The next start of the program negotiates afresh at 9600.
  Write(module, {0x0D});
  clock.Advance(1000);
  const Bytes answer = ReadAll(module);
  ASSERT_FALSE(answer.empty());
  EXPECT_EQ(answer.front(), 0x0D);
  EXPECT_TRUE(module.State().linkOpen);
  EXPECT_FALSE(module.State().idle);
}

TEST_F(ModuleTest, ReceiptsRecordEverySequenceInOrder) {
  Write(module, {'$', 'S', '4'});
  clock.Advance(10);
  const uint32_t fast = 19200;
  Write(module, {0x0D}, fast);
  // A frame whose payload needs stuffing: 0x02 0x0A 0x0D 0x10 0x1B, and 0x06 sent plain.
  Write(module, test::HostFrame({0x0C, 0x00, 0x02, 0x0A, 0x0D, 0x10, 0x1B, 0x06}), fast);
  // Two sequences that begin well and then break off. '$' followed by 'X' and 0x1B followed by 'Y'
  // each leave two strays of one byte, because only the byte already matched belongs to the broken
  // sequence.
  Write(module, {'x', '$', 'X', 0x1B, 'Y'}, fast);
  // The second 0x02 cannot be payload, since a payload byte of that value is sent coded. It drops
  // the 0x41 as an abandoned frame and starts a new one with the words 18 and 1.
  Write(module, {0x02, 0x41, 0x02, 0x12, 0x00, 0x01, 0x00, 0x0D}, fast);  // restarted frame
  Write(module, {0x1B, 'Z'}, fast);

  const std::vector<Receipt> receipts = module.Receipts();
  const std::vector<std::pair<ReceiptKind, Bytes>> expected = {
      {ReceiptKind::SpeedRequest, {'$', 'S', '4'}},
      {ReceiptKind::LinkCheck, {0x0D}},
      {ReceiptKind::Frame, {0x0C, 0x00, 0x02, 0x0A, 0x0D, 0x10, 0x1B, 0x06}},
      {ReceiptKind::Stray, {'x'}},
      {ReceiptKind::Stray, {'$'}},
      {ReceiptKind::Stray, {'X'}},
      {ReceiptKind::Stray, {0x1B}},
      {ReceiptKind::Stray, {'Y'}},
      {ReceiptKind::AbandonedFrame, {0x41}},
      {ReceiptKind::Frame, {0x12, 0x00, 0x01, 0x00}},
      {ReceiptKind::EscapeZ, {0x1B, 'Z'}},
  };
  ASSERT_EQ(receipts.size(), expected.size());
  for (size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(receipts[i].kind, expected[i].first) << i;
    EXPECT_EQ(receipts[i].bytes, expected[i].second) << i;
  }
  const std::vector<CommandRecord> commands = module.Commands();
  // Two commands for three started frames: the abandoned one leaves a receipt but no command
  // record.
  ASSERT_EQ(commands.size(), 2u);
  EXPECT_EQ(commands[0].status, CommandStatus::UnknownCode);
  EXPECT_EQ(commands[0].code, 12);
  EXPECT_EQ(commands[1].status, CommandStatus::Ok);
  EXPECT_EQ(module.State().Reflect_Code, 1);
}

TEST_F(ModuleTest, OverlongFrameIsKeptShortAndAnswered) {
  // 0x33 needs no stuffing, so the payload length is exactly what is written here. The surplus of
  // 100 bytes is dropped while the end of the frame is still recognised, and the code word 0x3333,
  // or 13107, is unknown.
  Bytes payload(PeltaModule::kMaxFramePayload + 100, 0x33);
  Write(module, test::HostFrame(payload));
  clock.Advance(10);
  EXPECT_EQ(ReadAll(module), Bytes{0x06});
  const std::vector<Receipt> receipts = module.Receipts();
  ASSERT_EQ(receipts.size(), 1u);
  EXPECT_TRUE(receipts[0].overlong);
  EXPECT_EQ(receipts[0].bytes.size(), PeltaModule::kMaxFramePayload);
  EXPECT_EQ(module.Commands().at(0).status, CommandStatus::UnknownCode);
}

// ---- station events ----

struct EventCase {
  const char* name;
  std::function<bool(PeltaModule&)> send;
  Bytes wire;
};

void PrintTo(const EventCase& c, std::ostream* os) { *os << c.name; }

class StationEventTest : public ModuleTest, public ::testing::WithParamInterface<EventCase> {};

// Events are due at once, so the frame is read without moving the clock. Lift, hang-up and timeout
// are the words 0xFFFF, 0xFFFE and 0xFFFD, which is -1, -2 and -3 in 16 bits, and a digit is its
// own number. Digit 1 goes out plain, while 2, 6, 10 and 13 equal signal bytes and become 0x10
// followed by the value plus 0x20.
TEST_P(StationEventTest, IsOneStuffedFrameOfTheWordsOneAndTheEvent) {
  ASSERT_TRUE(GetParam().send(module));
  EXPECT_EQ(ReadAll(module), GetParam().wire);
}

INSTANTIATE_TEST_SUITE_P(Events, StationEventTest,
                         ::testing::Values(EventCase{"Lift",
                                                     [](PeltaModule& m) { return m.LiftHandset(); },
                                                     {0x02, 0x01, 0x00, 0xFF, 0xFF, 0x0D}},
                                           EventCase{"HangUp",
                                                     [](PeltaModule& m) { return m.HangUp(); },
                                                     {0x02, 0x01, 0x00, 0xFE, 0xFF, 0x0D}},
                                           EventCase{"Timeout",
                                                     [](PeltaModule& m) { return m.DialTimeout(); },
                                                     {0x02, 0x01, 0x00, 0xFD, 0xFF, 0x0D}},
                                           EventCase{"Digit1",
                                                     [](PeltaModule& m) { return m.DialDigit(1); },
                                                     {0x02, 0x01, 0x00, 0x01, 0x00, 0x0D}},
                                           EventCase{"Digit6",
                                                     [](PeltaModule& m) { return m.DialDigit(6); },
                                                     {0x02, 0x01, 0x00, 0x10, 0x26, 0x00, 0x0D}},
                                           EventCase{"Digit10",
                                                     [](PeltaModule& m) { return m.DialDigit(10); },
                                                     {0x02, 0x01, 0x00, 0x10, 0x2A, 0x00, 0x0D}},
                                           EventCase{"Digit13",
                                                     [](PeltaModule& m) { return m.DialDigit(13); },
                                                     {0x02, 0x01, 0x00, 0x10, 0x2D, 0x00, 0x0D}},
                                           EventCase{"Digit2",
                                                     [](PeltaModule& m) {
                                                       return m.InjectStationEvent(2);
                                                     },
                                                     {0x02, 0x01, 0x00, 0x10, 0x22, 0x00, 0x0D}},
                                           EventCase{"RawBytes",
                                                     [](PeltaModule& m) {
                                                       // Bytes injected this way reach the host exactly as
                                                       // given, with no frame around them and no stuffing,
                                                       // so a test can put broken frames on the line.
                                                       return m.InjectBytes({0x02, 0x10, 0x0D});
                                                     },
                                                     {0x02, 0x10, 0x0D}}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(ModuleTest, PurgeDropsOnlyWhatIsAlreadyDue) {
  module.SetReadyDelay(100);
  // Has to come before the command. Queued after it, 'a' would wait behind the ready byte for 100
  // ms, and the purge would find nothing to drop.
  module.InjectBytes({'a'});
  Write(module, CommandFrame({17, 1}));
  module.HostPurge();
  EXPECT_EQ(module.HostQueued(), 0);
  clock.Advance(100);
  EXPECT_EQ(ReadAll(module), Bytes{0x06});
}

TEST_F(ModuleTest, ClockWrapDoesNotHoldBytesBack) {
  // Starts 16 ms before the 32-bit counter wraps. The echo is due 30 ms later, when the counter
  // reads 14: after 29 ms it reads 13 and nothing may be out, one millisecond later the echo must
  // be there.
  ManualClock wrapping(0xFFFFFFF0u);
  PeltaModule late(wrapping, Pacing::Unpaced);
  late.SetAnswerLatency(30);
  Write(late, {0x0D});
  wrapping.Advance(29);
  EXPECT_EQ(late.HostQueued(), 0);
  wrapping.Advance(1);
  const Bytes answer = ReadAll(late);
  ASSERT_FALSE(answer.empty());
  EXPECT_EQ(answer.front(), 0x0D);
}

// ---- line speed ----

// At line speed each byte takes 10 bits' time, each way, at the bit rate in force.
struct LineSpeedCase {
  char code;  // of the speed request; 0 for the power-up rate
  uint32_t rate;
};
void PrintTo(const LineSpeedCase& c, std::ostream* os) { *os << c.rate; }

class LineSpeedTest : public ::testing::TestWithParam<LineSpeedCase> {
 protected:
  // Brings the module to the rate under test before the measurement starts. A failed assertion
  // here makes GoogleTest skip the test body, so no times are measured at a wrong speed.
  void SetUp() override {
    const LineSpeedCase& c = GetParam();
    if (c.code == 0) return;
    const Bytes request = {'$', 'S', static_cast<uint8_t>(c.code)};
    Write(module, request);
    clock.Advance(100);
    // Also empties the host's queue. The tests below wait for an exact number of queued bytes,
    // which a leftover echo would upset.
    ASSERT_EQ(ReadAll(module), request);
    ASSERT_EQ(module.State().bitRate, c.rate);
  }

  // Milliseconds from now until done() holds, the clock advanced 1 ms at a time.
  uint32_t MsUntil(const std::function<bool()>& done) {
    uint32_t elapsed = 0;
    // The condition is tested before the clock moves, so one that already holds gives 0. The limit
    // turns a condition that is never met into a result of 10000 and a failed comparison instead
    // of an endless loop.
    while (!done() && elapsed < 10000) {
      clock.Advance(1);
      ++elapsed;
    }
    return elapsed;
  }
  // Whole milliseconds by which count bytes at the rate, plus extraUs, have passed.
  static uint32_t MsFor(size_t count, uint64_t extraUs = 0) {
    // Multiplies before dividing to keep the fraction of each byte's time: 8 bytes at 9600 take
    // 80,000,000 / 9600 = 8333 us. The 64-bit constant keeps the product from overflowing where
    // size_t has 32 bits.
    const uint64_t us = count * 10'000'000ull / GetParam().rate + extraUs;
    // Rounds up, because the clock moves in whole milliseconds and an event at 8.333 ms is first
    // seen at 9 ms.
    return static_cast<uint32_t>((us + 999) / 1000);
  }

  ManualClock clock{1000};
  PeltaModule module{clock};  // at line speed
};

TEST_P(LineSpeedTest, AFrameIsTakenWhenItsLastByteArrivedAndTheReadyByteFollows) {
  const uint32_t rate = GetParam().rate;
  // The argument's bytes 0x0A and 0x0D are both coded as two bytes. With the start, the two bytes
  // of the code 17 and the end, that makes the 8 bytes checked next, so the stuffing counts
  // towards the line time.
  const Bytes frame = CommandFrame({17, 0x0D0A});  // relays, stuffed
  ASSERT_EQ(frame.size(), 8u);
  Write(module, frame, rate);
  const size_t taken = module.Commands().size();
  // What the module took shows once the host side has looked at it again.
  const auto takenNow = [&] {
    // HostQueued is called for its effect, and it must stand first: it makes the module catch up
    // with the clock, and the command count is read after that.
    return module.HostQueued() >= 0 && module.Commands().size() > taken;
  };
  EXPECT_EQ(MsUntil(takenNow), MsFor(frame.size()));
  // The ready byte: the default delay of 3 ms after the frame, and one byte on the line.
  ASSERT_EQ(module.HostQueued(), 0);
  const uint32_t ready = MsUntil([&] { return module.HostQueued() == 1; });
  // Compares the total from the start of the write, because rounding each part would add up
  // wrongly. At 9600 the frame ends at 8.333 ms and the ready byte at 12.375 ms, seen at 9 and 13
  // ms, so ready is 4. Taken alone, 3 ms plus one byte would round up to 5.
  EXPECT_EQ(MsFor(frame.size()) + ready, MsFor(frame.size() + 1, 3000));
  EXPECT_EQ(ReadAll(module, rate), Bytes{0x06});
}

TEST_P(LineSpeedTest, TheIdentificationComesAtLineSpeedAfterItsDelay) {
  const uint32_t rate = GetParam().rate;
  // A second module without line timing supplies the expected answer, so this test depends neither
  // on the text nor on how many bytes of the block need stuffing.
  ManualClock unpacedClock;
  PeltaModule unpaced(unpacedClock, Pacing::Unpaced);
  Write(unpaced, {0x0D});
  unpacedClock.Advance(1000);
  const Bytes answer = ReadAll(unpaced);  // the echo, the text and the frame
  ASSERT_GT(answer.size(), 1u + kIdentificationText.size() + kModuleInfoSize);

  Write(module, {0x0D}, rate);
  // Counts up to the last byte of the answer. The echo adds no time of its own, since it is out
  // long before the 20 ms end, even at 2400, where a byte takes about 4.2 ms.
  const uint32_t all =
      MsUntil([&] { return module.HostQueued() == static_cast<int>(answer.size()); });
  // The link check reached the module after one byte's time; the echo went at once, the text and
  // the frame 20 ms after the check, byte after byte.
  EXPECT_EQ(all, MsFor(1 + answer.size() - 1, 20000));
  EXPECT_EQ(ReadAll(module, rate), answer);
}

INSTANTIATE_TEST_SUITE_P(Rates, LineSpeedTest,
                         ::testing::Values(LineSpeedCase{'1', 2400}, LineSpeedCase{0, 9600},
                                           LineSpeedCase{'4', 19200}, LineSpeedCase{'7', 115200}),
                         [](const auto& info) { return std::to_string(info.param.rate); });

}  // namespace
}  // namespace mirel::emu
