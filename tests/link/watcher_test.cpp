// The watcher loop of a port object on the manual clock: the DSR line followed through the
// backend's change reports (or sampled every few milliseconds), a drop of more than 20 ms taken
// for a loss, the poll every 100 ms, and its two messages.
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <ostream>
#include <vector>

#include "link/sim.h"
#include "support/eventually.h"
#include "support/rig.h"

namespace mirel {
namespace {

using test::Eventually;
using test::Rig;
using test::ScriptedSerial;
using test::SerialCall;

constexpr int kPort = 3;

// Hooks that record what the watcher did. The poll runs on the watcher thread; the two handlers
// run where the test pumps the dispatcher.
class RecordingHooks final : public WatcherHooks {
 public:
  // Called on each poll with its number (1, 2, ...); returns the poll's result.
  std::function<int16_t(int)> onPoll = [](int) { return kPollNothing; };

  int16_t PollLineState() override {
    std::lock_guard<std::mutex> guard(mutex_);
    pollTicks_.push_back(clock->Ticks());
    return onPoll(static_cast<int>(pollTicks_.size()));
  }
  void StationChangeFinished() override { ++changesFinished; }
  void StationChanged() override { ++stationChanged; }
  void DeviceLost(int32_t port) override { lost.push_back(port); }

  std::vector<uint32_t> PollTicks() {
    std::lock_guard<std::mutex> guard(mutex_);
    return pollTicks_;
  }
  int Polls() { return static_cast<int>(PollTicks().size()); }

  Clock* clock = nullptr;
  std::atomic<int> changesFinished{0};
  int stationChanged = 0;     // test thread only
  std::vector<int32_t> lost;  // test thread only

 private:
  std::mutex mutex_;
  std::vector<uint32_t> pollTicks_;
};

class WatcherTest : public ::testing::Test {
 protected:
  WatcherTest() {
    hooks.clock = &rig.clock;
    sim->SetWatcherHooks(&hooks);
  }
  ~WatcherTest() override { sim.reset(); }

  // Starts the watcher; returns the tick it started at (the clock only moves when it sleeps).
  uint32_t Start() {
    const uint32_t start = rig.clock.Ticks();
    sim->Resume();
    return start;
  }
  // Lets the watcher run until the clock passed ticks, then stops it.
  void RunUntil(uint32_t ticks) {
    ASSERT_TRUE(Eventually([&] { return static_cast<int32_t>(rig.clock.Ticks() - ticks) >= 0; }));
    sim->Terminate();
    sim->WaitFor();
    rig.ui.Pump();
  }

  Rig rig;
  RecordingHooks hooks;
  std::unique_ptr<SIM> sim = rig.OpenSim(kPort);
  ScriptedSerial& serial = rig.ports.Port("COM3");
};

// A drop of DSR on a backend that tells when the line changed: longer than 20 ms is a loss,
// whenever within the watcher's sleep it happens; shorter never is.
struct DsrDropCase {
  uint32_t phaseMs;   // how long after the watcher's start the drop begins
  uint32_t offForMs;  // 0: stays off
};
void PrintTo(const DsrDropCase& c, std::ostream* os) {
  *os << "off " << c.offForMs << " ms from " << c.phaseMs << " ms";
}

class DsrDropTest : public WatcherTest, public ::testing::WithParamInterface<DsrDropCase> {};

TEST_P(DsrDropTest, ADropOfMoreThanTwentyMillisecondsLosesTheModule) {
  const DsrDropCase& c = GetParam();
  const bool lost = c.offForMs == 0 || c.offForMs > kDsrLossMs;
  const uint32_t off = rig.clock.Ticks() + c.phaseMs;
  serial.SetLinesAt(off, true, false);
  if (c.offForMs != 0) serial.SetLinesAt(off + c.offForMs, true, true);
  Start();
  if (lost) {
    ASSERT_TRUE(rig.ui.PumpUntil([&] { return !hooks.lost.empty(); }));
    sim->WaitFor();  // the message was the thread's last act
    EXPECT_EQ(hooks.lost, std::vector<int32_t>{kPort});
    EXPECT_FALSE(sim->Terminated());
    // Reported once the drop lasted 21 ms, at the latest when the watcher next woke to poll.
    EXPECT_GT(rig.clock.Ticks() - off, kDsrLossMs);
    EXPECT_LE(rig.clock.Ticks() - off, kPollIntervalMs + 1);
  } else {
    RunUntil(off + 1000);
    EXPECT_TRUE(hooks.lost.empty());
    EXPECT_GT(hooks.Polls(), 10);  // the poll went on across the drop
  }
  EXPECT_EQ(hooks.stationChanged, 0);
  EXPECT_TRUE(rig.Captions().empty());
}

INSTANTIATE_TEST_SUITE_P(Drops, DsrDropTest,
                         ::testing::Values(DsrDropCase{500, 15}, DsrDropCase{500, 19},
                                           DsrDropCase{500, 20}, DsrDropCase{500, 21},
                                           DsrDropCase{500, 25}, DsrDropCase{500, 29},
                                           // ending just before, at and after the next poll
                                           DsrDropCase{488, 19}, DsrDropCase{488, 21},
                                           DsrDropCase{505, 19}, DsrDropCase{505, 21},
                                           DsrDropCase{510, 25}, DsrDropCase{595, 29},
                                           DsrDropCase{500, 0}));

// A backend that cannot tell line changes has its line sampled every 10 ms: a drop under 20 ms is
// still never a loss, one of 30 ms always is.
struct SampledDropCase {
  const char* name;
  uint32_t phaseMs;   // how long after a sample of the line the drop begins
  uint32_t offForMs;  // 0: stays off
  bool lost;
};
void PrintTo(const SampledDropCase& c, std::ostream* os) { *os << c.name; }

class SampledDropTest : public WatcherTest,
                        public ::testing::WithParamInterface<SampledDropCase> {};

TEST_P(SampledDropTest, ADropUnderTwentyMillisecondsIsIgnoredAndOneOfThirtyLosesTheModule) {
  const SampledDropCase& c = GetParam();
  serial.TellDsrChanges(false);
  const uint32_t off = rig.clock.Ticks() + 50 * kDsrSampleMs + c.phaseMs;
  serial.SetLinesAt(off, true, false);
  if (c.offForMs != 0) serial.SetLinesAt(off + c.offForMs, true, true);
  Start();
  if (c.lost) {
    ASSERT_TRUE(rig.ui.PumpUntil([&] { return !hooks.lost.empty(); }));
    sim->WaitFor();
    EXPECT_EQ(hooks.lost, std::vector<int32_t>{kPort});
    // Reported once the drop was seen at the next sample and then lasted 21 ms.
    EXPECT_GT(rig.clock.Ticks() - off, kDsrLossMs);
    EXPECT_LE(rig.clock.Ticks() - off, kDsrLossMs + 1 + kDsrSampleMs);
  } else {
    RunUntil(off + 1000);
    EXPECT_TRUE(hooks.lost.empty());
    EXPECT_GT(hooks.Polls(), 10);
  }
  EXPECT_TRUE(rig.Captions().empty());
}

INSTANTIATE_TEST_SUITE_P(Drops, SampledDropTest,
                         ::testing::Values(SampledDropCase{"Off10ms", 0, 10, false},
                                           SampledDropCase{"Off19msAtASample", 0, 19, false},
                                           SampledDropCase{"Off19msBetweenSamples", 1, 19, false},
                                           SampledDropCase{"Off30msAtASample", 0, 30, true},
                                           SampledDropCase{"Off30msBetweenSamples", 9, 30, true},
                                           SampledDropCase{"StaysOff", 0, 0, true}),
                         [](const auto& info) { return info.param.name; });

// The poll once more than 100 ms passed; in between, a watcher whose backend tells line changes
// wakes once per poll and reads the line once, one whose backend cannot tell samples it every
// 10 ms.
class PollTimingTest : public WatcherTest, public ::testing::WithParamInterface<bool> {};

TEST_P(PollTimingTest, PollsOnceMoreThanAHundredMillisecondsPassed) {
  const bool tells = GetParam();
  serial.TellDsrChanges(tells);
  constexpr int kPolls = 10;
  hooks.onPoll = [&](int poll) {
    if (poll == kPolls) sim->Terminate();
    return kPollNothing;
  };
  const int readsBefore = serial.Calls(SerialCall::ModemLines);
  const uint32_t start = Start();
  sim->WaitFor();

  const std::vector<uint32_t> ticks = hooks.PollTicks();
  ASSERT_EQ(ticks.size(), static_cast<size_t>(kPolls));
  uint32_t last = start;
  for (const uint32_t tick : ticks) {
    EXPECT_EQ(tick - last, kPollIntervalMs + 1);
    last = tick;
  }
  // Sampling restarts its 10 ms steps at each poll.
  const int reads = serial.Calls(SerialCall::ModemLines) - readsBefore;
  const int expected = tells ? kPolls : static_cast<int>((last - start) / kDsrSampleMs);
  EXPECT_GE(reads, expected);
  EXPECT_LE(reads, expected + (tells ? 2 : kPolls + 2));
}

INSTANTIATE_TEST_SUITE_P(Backends, PollTimingTest, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "Tells" : "Samples"; });

// Bytes that arrive make the watcher poll then, not at its next pass; a poll that found the other
// watcher's running is tried again shortly; after a poll that changed the exchange state the
// watcher polls again at once, for an event behind it.
TEST_F(WatcherTest, PollsWhenBytesArriveAndTriesABusyPollAgainShortly) {
  const std::vector<int16_t> results = {kPollNothing, kPollBusy, kPollStateChanged, kPollNothing};
  hooks.onPoll = [&](int poll) {
    if (poll == static_cast<int>(results.size())) sim->Terminate();
    return poll <= static_cast<int>(results.size()) ? results[poll - 1] : kPollNothing;
  };
  const uint32_t start = rig.clock.Ticks();
  serial.DeliverAt(start + 30, {'x'});
  Start();
  ASSERT_TRUE(rig.ui.PumpUntil([&] { return hooks.stationChanged == 1; }));
  sim->WaitFor();
  const std::vector<uint32_t> ticks = hooks.PollTicks();
  ASSERT_EQ(ticks.size(), results.size());
  EXPECT_EQ(ticks[0] - start, 30u);  // the byte's arrival
  EXPECT_EQ(ticks[1] - ticks[0], kPollIntervalMs + 1);
  EXPECT_EQ(ticks[2] - ticks[1], kPollRetryMs);
  EXPECT_EQ(ticks[3], ticks[2]);
}

TEST_F(WatcherTest, WaitsForTheStationChangedHandlerBeforeItPollsAgain) {
  // Only a result of 1 sends the message; the other results have no effect.
  const std::vector<int16_t> results = {kPollStateChanged, kPollStrayCharacter, kPollDsrOff,
                                        kPollCtsOff,       kPollNothing,        kPollStateChanged};
  hooks.onPoll = [&](int poll) {
    return poll <= static_cast<int>(results.size()) ? results[poll - 1] : kPollNothing;
  };
  Start();
  ASSERT_TRUE(Eventually([&] { return hooks.Polls() == 1; }));
  // Waiting for the hand-over, the watcher neither polls nor sleeps on the clock.
  const uint32_t waitingAt = rig.clock.Ticks();
  std::this_thread::sleep_for(std::chrono::milliseconds(30));
  EXPECT_EQ(hooks.Polls(), 1);
  EXPECT_EQ(rig.clock.Ticks(), waitingAt);
  EXPECT_EQ(hooks.changesFinished.load(), 0);

  // One pump may run both hand-overs: the watcher goes on as soon as the first one ran.
  ASSERT_TRUE(rig.ui.PumpUntil([&] { return hooks.stationChanged >= 2; }));
  RunUntil(rig.clock.Ticks() + 500);
  EXPECT_EQ(hooks.stationChanged, 2);
  EXPECT_EQ(hooks.changesFinished.load(), 2);
  EXPECT_TRUE(hooks.lost.empty());
}

TEST_F(WatcherTest, AStopRequestDuringADropSendsNoLossMessage) {
  const uint32_t firstPoll = rig.clock.Ticks() + kPollIntervalMs + 1;
  serial.SetLinesAt(firstPoll, true, false);  // off for good from the first poll on
  hooks.onPoll = [&](int) {
    sim->Terminate();
    return kPollNothing;
  };
  Start();
  sim->WaitFor();
  rig.ui.Pump();
  EXPECT_EQ(hooks.Polls(), 1);
  EXPECT_TRUE(hooks.lost.empty());
}

TEST_F(WatcherTest, WithoutHooksTheWatcherEndsAtOnce) {
  sim->SetWatcherHooks(nullptr);
  const int samplesBefore = serial.Calls(SerialCall::ModemLines);
  sim->Resume();
  sim->WaitFor();
  EXPECT_EQ(serial.Calls(SerialCall::ModemLines), samplesBefore);
}

// A watcher blocked in the station-changed hand-over, or one whose loss message is still queued,
// when its port object is destroyed: the destructor does not wait for the user-interface thread,
// and the message that runs afterwards does not reach the hooks.
struct PendingMessageCase {
  const char* name;
  bool stationChanged;  // else the loss message
};
void PrintTo(const PendingMessageCase& c, std::ostream* os) { *os << c.name; }

class PendingMessageTest : public WatcherTest,
                           public ::testing::WithParamInterface<PendingMessageCase> {};

TEST_P(PendingMessageTest, IsDroppedWhenThePortObjectIsDestroyed) {
  if (GetParam().stationChanged) {
    hooks.onPoll = [](int) { return kPollStateChanged; };
  } else {
    serial.SetLines(true, false);
  }
  Start();
  if (GetParam().stationChanged) {
    ASSERT_TRUE(Eventually([&] { return hooks.Polls() == 1; }));
  } else {
    sim->WaitFor();  // the watcher ended; its loss message is queued
  }
  sim.reset();
  EXPECT_EQ(rig.ui.Pump(), 1);
  EXPECT_EQ(hooks.stationChanged, 0);
  EXPECT_TRUE(hooks.lost.empty());
}

INSTANTIATE_TEST_SUITE_P(Messages, PendingMessageTest,
                         ::testing::Values(PendingMessageCase{"StationChanged", true},
                                           PendingMessageCase{"DeviceLost", false}),
                         [](const auto& info) { return info.param.name; });

}  // namespace
}  // namespace mirel
