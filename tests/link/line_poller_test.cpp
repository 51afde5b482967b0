// The line-state poll over two scripted modules: one frame per channel and pass, the line bits and
// stray characters that stop a pass at channel A, the frame checks, and the poll guard.
#include "link/line_poller.h"

#include <gtest/gtest.h>

#include <memory>
#include <mutex>
#include <ostream>
#include <thread>
#include <vector>

#include "commands/module_commands.h"
#include "link/exchange.h"
#include "link/module_link.h"
#include "support/eventually.h"
#include "support/module_wire.h"
#include "support/rig.h"

namespace mirel {
namespace {

using test::ModuleFrame;
using test::Rig;
using test::ScriptedSerial;
using test::operator+;

constexpr uint16_t kStationStateCode = 22;

// The station states commanded in the bytes a port object wrote (frames as the program codes
// them), in order.
std::vector<int> CommandedStates(const std::vector<uint8_t>& written) {
  std::vector<int> states;
  std::vector<uint8_t> payload;
  bool unstuff = false;
  for (const uint8_t byte : written) {
    if (byte == kStartOfFrame) {
      payload.clear();
    } else if (byte == kEndOfFrame) {
      if (payload.size() == 4 && (payload[0] | payload[1] << 8) == kStationStateCode)
        states.push_back(payload[2] | payload[3] << 8);
    } else if (byte == kStuffByte) {
      unstuff = true;
    } else {
      payload.push_back(unstuff ? static_cast<uint8_t>(byte ^ kStuffXor) : byte);
      unstuff = false;
    }
  }
  return states;
}

struct PollRig {
  PollRig() {
    for (int channel = 0; channel < 2; ++channel) {
      link.Port[channel] = rig.OpenSim(channel + 1);
      records.CurrentSettings[channel].ModulePresent = 1;
      records.CurrentSettings[channel].StationState = kStationIdle;
    }
    const int16_t number[] = {1, 2, 3};
    commands.StorePhoneNumber(number, 3, 1);  // B's number; A has none
  }
  ~PollRig() {
    for (auto& port : link.Port) port.reset();
  }
  ScriptedSerial& Serial(int channel) { return rig.ports.Port(channel == 0 ? "COM1" : "COM2"); }

  Rig rig;
  ChannelRecords& records = rig.records;
  ModuleLink& link = rig.link;
  ModuleCommands& commands = rig.commands;
  ExchangeEmulation exchange{records, commands};
  LinePoller poller{link, exchange};
};

struct PollCase {
  const char* name;
  std::vector<uint8_t> wireA;
  std::vector<uint8_t> wireB;
  std::vector<int16_t> results;  // of consecutive polls
  std::vector<int> unread;       // bytes left on A and B
  std::vector<int> statesA;      // station states commanded to A
  std::vector<int> statesB;
  ModemLines linesA{true, true, false};
  bool presentA = true;
  int16_t stateA = kStationIdle;  // before the polls
  int16_t stateB = kStationIdle;
};
void PrintTo(const PollCase& c, std::ostream* os) { *os << c.name; }

const std::vector<uint8_t> kLifted = ModuleFrame({0x01, 0x00, 0xFF, 0xFF});
const std::vector<uint8_t> kJunk(300, 'j');

class PollTest : public ::testing::TestWithParam<PollCase> {};

TEST_P(PollTest, TakesOneFramePerChannelAndPass) {
  const PollCase& c = GetParam();
  PollRig p;
  p.records.CurrentSettings[0].ModulePresent = c.presentA ? 1 : 0;
  p.records.CurrentSettings[0].StationState = c.stateA;
  p.records.CurrentSettings[1].StationState = c.stateB;
  p.Serial(0).SetLines(c.linesA.cts, c.linesA.dsr, c.linesA.dcd);
  p.Serial(0).Deliver(c.wireA);
  p.Serial(1).Deliver(c.wireB);

  std::vector<int16_t> results;
  for (size_t i = 0; i < c.results.size(); ++i) {
    results.push_back(p.poller.PollLineState());
    if (results.back() == kPollStateChanged) p.poller.StationChangeFinished();  // as a watcher
  }
  EXPECT_EQ(results, c.results);
  EXPECT_EQ((std::vector<int>{p.Serial(0).Unread(), p.Serial(1).Unread()}), c.unread);
  EXPECT_EQ(CommandedStates(p.Serial(0).Written()), c.statesA);
  EXPECT_EQ(CommandedStates(p.Serial(1).Written()), c.statesB);
}

INSTANTIATE_TEST_SUITE_P(
    Passes, PollTest,
    ::testing::Values(
        PollCase{"NothingReceived", {}, {}, {0, 0}, {0, 0}, {}, {}},
        // Lifted on A with B's number stored: A dials (2), B gives the answer tone (3).
        PollCase{"EventFrameFromA", kLifted, {}, {kPollStateChanged}, {0, 0}, {2}, {3}},
        PollCase{"FiveBytePayloadIsAnEvent",
                 ModuleFrame({0x01, 0x00, 0xFF, 0xFF, 0x00}),
                 {},
                 {kPollStateChanged},
                 {0, 0},
                 {2},
                 {3}},
        PollCase{"SixBytePayloadIsDropped",
                 ModuleFrame({0x01, 0x00, 0xFF, 0xFF, 0x00, 0x00}),
                 {},
                 {0, 0},
                 {0, 0},
                 {},
                 {}},
        PollCase{
            "ThreeBytePayloadIsDropped", ModuleFrame({0x01, 0x00, 0xFF}), {}, {0}, {0, 0}, {}, {}},
        PollCase{"OtherFirstWordIsDropped",
                 ModuleFrame({0x02, 0x00, 0xFF, 0xFF}),
                 {},
                 {0},
                 {0, 0},
                 {},
                 {}},
        PollCase{"StrayCharacterOnAStopsThePassAtA", {'x'}, {'y'}, {-1, -1}, {0, 0}, {}, {}},
        // The junk goes in one pass, which reports it; the event behind it is the next pass's.
        PollCase{"JunkIsTakenInAtOnce",
                 kJunk + kLifted,
                 {},
                 {kPollStrayCharacter, kPollStateChanged, 0},
                 {0, 0},
                 {2},
                 {3}},
        PollCase{"DsrOffOnAStopsEveryPassAtA",
                 {},
                 {'y'},
                 {kPollDsrOff, kPollDsrOff},
                 {0, 1},
                 {},
                 {},
                 {true, false, false}},
        PollCase{"CtsOffOnAStopsEveryPassAtA",
                 {},
                 {'y'},
                 {kPollCtsOff, kPollCtsOff},
                 {0, 1},
                 {},
                 {},
                 {false, true, false}},
        // Lifted on B, and A has no number: A rings at once (4).
        PollCase{
            "BIsExaminedWhenAGivesNothing", {}, kLifted, {kPollStateChanged}, {0, 0}, {4}, {2}},
        PollCase{"ADroppedFrameLetsBThrough",
                 ModuleFrame({0x01, 0x00, 0xFF, 0xFF, 0x00, 0x00}),
                 kLifted,
                 {kPollStateChanged},
                 {0, 0},
                 {4},
                 {2}},
        PollCase{"AbsentAIsSkipped",
                 {'x'},
                 {'y'},
                 {kPollStrayCharacter},
                 {1, 0},
                 {},
                 {},
                 {true, true, false},
                 false},
        // Digit 13 ('A') goes coded on the wire; the first digit stops B's answer tone (7).
        PollCase{"CodedDigitFrame",
                 ModuleFrame({0x01, 0x00, 0x0D, 0x00}),
                 {},
                 {kPollStateChanged},
                 {0, 0},
                 {},
                 {7},
                 {true, true, false},
                 true,
                 kStationDialling,
                 kStationAnswerTone}),
    [](const auto& info) { return info.param.name; });

TEST(PollTest, AnEventTheExchangeIgnoresStillEndsThePass) {
  PollRig p;
  const std::vector<uint8_t> putDown = ModuleFrame({0x01, 0x00, 0xFE, 0xFF});  // idle: ignored
  p.Serial(0).Deliver(std::vector<uint8_t>(putDown.begin(), putDown.end() - 1));
  EXPECT_EQ(p.poller.PollLineState(), 0);
  p.Serial(0).Deliver({kEndOfFrame});
  p.Serial(1).Deliver({'y'});
  EXPECT_EQ(p.poller.PollLineState(), kPollNothing);
  EXPECT_EQ(p.Serial(1).Unread(), 1);  // B was not examined
  EXPECT_EQ(p.poller.PollLineState(), kPollStrayCharacter);
  EXPECT_TRUE(p.Serial(0).Written().empty());
}

TEST(PollTest, ASecondPollWhileOneRunsReturnsAtOnceWithoutReading) {
  PollRig p;
  p.Serial(0).Deliver(kLifted);
  p.Serial(1).Deliver({'y'});

  int16_t first = 0;
  std::thread running;
  {
    // The running poll takes in the frame and then waits for the exchange.
    std::lock_guard<std::recursive_mutex> exchangeBusy(p.records.stationLock);
    running = std::thread([&] { first = p.poller.PollLineState(); });
    ASSERT_TRUE(test::Eventually([&] { return p.Serial(0).Unread() == 0; }));
    EXPECT_EQ(p.poller.PollLineState(), kPollBusy);
    EXPECT_EQ(p.Serial(1).Unread(), 1);
  }
  running.join();
  EXPECT_EQ(first, kPollStateChanged);
  p.poller.StationChangeFinished();
  p.Serial(0).Deliver({'z'});
  EXPECT_EQ(p.poller.PollLineState(), kPollStrayCharacter);  // the guard is free again
}

// The handler of a change reads the states when it runs: no other event may be handled first.
TEST(PollTest, AStateChangeKeepsThePollUntilItIsFinished) {
  PollRig p;
  p.Serial(0).Deliver(kLifted);
  ASSERT_EQ(p.poller.PollLineState(), kPollStateChanged);
  p.Serial(1).Deliver({'y'});
  EXPECT_EQ(p.poller.PollLineState(), kPollBusy);
  EXPECT_EQ(p.Serial(1).Unread(), 1);
  p.poller.StationChangeFinished();
  EXPECT_EQ(p.poller.PollLineState(), kPollStrayCharacter);
  EXPECT_EQ(p.poller.PollLineState(), kPollNothing);  // other results release it at once
}

}  // namespace
}  // namespace mirel
