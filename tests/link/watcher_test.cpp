// The watcher loop of a port object on the manual clock: the DSR line sampled every few
// milliseconds and confirmed after 20 ms, the poll every 100 ms, and its two messages.
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <ostream>
#include <vector>

#include "link/link_rig.h"
#include "link/sim.h"
#include "support/eventually.h"

namespace mirel {
namespace {

using test::Eventually;
using test::LinkRig;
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

  LinkRig rig;
  RecordingHooks hooks;
  std::unique_ptr<SIM> sim = rig.OpenSim(kPort);
  ScriptedSerial& serial = rig.ports.Port("COM3");
};

struct DsrDropCase {
  const char* name;
  uint32_t phaseMs;   // how long after a sample of the line the drop begins
  uint32_t offForMs;  // 0: stays off
  bool lost;
};
void PrintTo(const DsrDropCase& c, std::ostream* os) { *os << c.name; }

class DsrDropTest : public WatcherTest, public ::testing::WithParamInterface<DsrDropCase> {};

TEST_P(DsrDropTest, ADropUnderTwentyMillisecondsIsIgnoredAndOneOfThirtyLosesTheModule) {
  const DsrDropCase& c = GetParam();
  const uint32_t start = rig.clock.Ticks();
  const uint32_t off = start + 50 * kDsrSampleMs + c.phaseMs;
  serial.SetLinesAt(off, true, false);
  if (c.offForMs != 0) serial.SetLinesAt(off + c.offForMs, true, true);
  Start();
  if (c.lost) {
    ASSERT_TRUE(rig.ui.PumpUntil([&] { return !hooks.lost.empty(); }));
    sim->WaitFor();  // the message was the thread's last act
    EXPECT_EQ(hooks.lost, std::vector<int32_t>{kPort});
    EXPECT_FALSE(sim->Terminated());
    // The loss is confirmed 20 ms after the drop was seen at the next sample.
    EXPECT_GE(rig.clock.Ticks() - off, kDsrConfirmMs);
    EXPECT_LT(rig.clock.Ticks() - off, kDsrConfirmMs + kDsrSampleMs);
  } else {
    RunUntil(off + 1000);
    EXPECT_TRUE(hooks.lost.empty());
    // The poll went on across the drop.
    EXPECT_GT(hooks.Polls(), 10);
  }
  EXPECT_EQ(hooks.stationChanged, 0);
  EXPECT_TRUE(rig.Captions().empty());
}

INSTANTIATE_TEST_SUITE_P(Drops, DsrDropTest,
                         ::testing::Values(DsrDropCase{"Off10ms", 0, 10, false},
                                           DsrDropCase{"Off19msAtASample", 0, 19, false},
                                           DsrDropCase{"Off19msBetweenSamples", 1, 19, false},
                                           DsrDropCase{"Off30msAtASample", 0, 30, true},
                                           DsrDropCase{"Off30msBetweenSamples", 9, 30, true},
                                           DsrDropCase{"StaysOff", 0, 0, true}),
                         [](const auto& info) { return info.param.name; });

TEST_F(WatcherTest, PollsOnceMoreThanAHundredMillisecondsPassedAndSamplesDsrBetween) {
  constexpr int kPolls = 10;
  hooks.onPoll = [&](int poll) {
    if (poll == kPolls) sim->Terminate();
    return kPollNothing;
  };
  const int samplesBefore = serial.Calls(SerialCall::ModemLines);
  const uint32_t start = Start();
  sim->WaitFor();

  const std::vector<uint32_t> ticks = hooks.PollTicks();
  ASSERT_EQ(ticks.size(), static_cast<size_t>(kPolls));
  uint32_t last = start;
  for (const uint32_t tick : ticks) {
    EXPECT_GT(tick - last, kPollIntervalMs);
    EXPECT_LE(tick - last, kPollIntervalMs + kDsrSampleMs);
    last = tick;
  }
  // One DSR sample per period: neither spinning nor sleeping longer between samples.
  const int samples = serial.Calls(SerialCall::ModemLines) - samplesBefore;
  const auto periods = static_cast<int>((last - start) / kDsrSampleMs);
  EXPECT_GE(samples, periods);
  EXPECT_LE(samples, periods + 2);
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

TEST_F(WatcherTest, AStopRequestDuringTheDsrConfirmationSendsNoLossMessage) {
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
