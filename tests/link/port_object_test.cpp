// The port level of the port object: failed platform calls and their message boxes, closing the
// port, and the suspended thread.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "link/sim.h"
#include "support/eventually.h"
#include "support/rig.h"

namespace mirel {
namespace {

using test::Rig;
using test::ScriptedSerial;
using test::SerialCall;

constexpr const char* kFailure = "The device does not recognize the command.";

struct FailureCase {
  const char* name;
  SerialCall failing;
  std::function<int(SIM&)> call;  // returns the value the call gave
  int value;                      // expected value after the failure
  std::vector<std::string> captions;
};
void PrintTo(const FailureCase& c, std::ostream* os) { *os << c.name; }

class PortCallFailureTest : public ::testing::TestWithParam<FailureCase> {
 protected:
  Rig rig;
  std::unique_ptr<SIM> sim = rig.OpenSim(2);
  ScriptedSerial& serial = rig.ports.Port("COM2");
};

TEST_P(PortCallFailureTest, ShowsItsTagAndGoesOnWithANeutralValue) {
  const FailureCase& c = GetParam();
  serial.SetLines(true, true, true);
  serial.Deliver({0x41});
  serial.Fail(c.failing, kFailure);
  EXPECT_EQ(c.call(*sim), c.value);
  EXPECT_EQ(rig.Captions(), c.captions);
  for (const auto& message : rig.operatorServices.Messages()) EXPECT_EQ(message.text, kFailure);
  EXPECT_TRUE(rig.protocol.Lines().empty());
}

INSTANTIATE_TEST_SUITE_P(
    Calls, PortCallFailureTest,
    ::testing::Values(FailureCase{"Put",
                                  SerialCall::WriteByte,
                                  [](SIM& s) {
                                    s.Put(0x41);
                                    return 0;
                                  },
                                  0,
                                  {"LastError - Put"}},
                      FailureCase{"GetNoWaitQueue",
                                  SerialCall::QueuedInput,
                                  [](SIM& s) { return s.GetNoWait(); },
                                  -1,
                                  {"LastError - GetNoWait - Clear"}},
                      FailureCase{"GetNoWaitRead",
                                  SerialCall::ReadByte,
                                  [](SIM& s) { return s.GetNoWait(); },
                                  -1,
                                  {"LastError - GetNoWait - Read"}},
                      FailureCase{"GetchRead",
                                  SerialCall::ReadByte,
                                  [](SIM& s) { return static_cast<int>(s.Getch()); },
                                  0,
                                  {"LastError - Getch() - Read"}},
                      FailureCase{"GetchQueueIsSilent",
                                  SerialCall::QueuedInput,
                                  [](SIM& s) { return static_cast<int>(s.Getch()); },
                                  0,
                                  {}},
                      FailureCase{"CommClr",
                                  SerialCall::Purge,
                                  [](SIM& s) {
                                    s.CommClr();
                                    return 0;
                                  },
                                  0,
                                  {"LastError - CommClr()"}},
                      FailureCase{"GetCTS",
                                  SerialCall::ModemLines,
                                  [](SIM& s) { return static_cast<int>(s.GetCTS()); },
                                  0,
                                  {"LastError - GetCTS"}},
                      FailureCase{"GetDSR",
                                  SerialCall::ModemLines,
                                  [](SIM& s) { return static_cast<int>(s.GetDSR()); },
                                  0,
                                  {"LastError - GetDSR"}},
                      FailureCase{"GetDCD",
                                  SerialCall::ModemLines,
                                  [](SIM& s) { return static_cast<int>(s.GetDCD()); },
                                  0,
                                  {"LastError - GetDCD"}},
                      FailureCase{
                          "SIOGetchLines",
                          SerialCall::ModemLines,
                          [](SIM& s) { return static_cast<int>(s.SIOGetch()); },
                          kStatusCharacter | kStatusCtsOff | kStatusDsrOff | kStatusReady | 0x41,
                          {"LastError - SIOGetch"}},
                      FailureCase{"SIOGetchQueue",
                                  SerialCall::QueuedInput,
                                  [](SIM& s) { return static_cast<int>(s.SIOGetch()); },
                                  kStatusReady,
                                  {"LastError - GetNoWait - Clear"}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(PortObjectTest, CallsOnAClosedPortDoNothingAndShowNothing) {
  Rig rig;
  auto sim = rig.OpenSim(2);
  sim->ClosePort();
  EXPECT_FALSE(sim->GetDSR());
  EXPECT_EQ(sim->GetNoWait(), -1);
  EXPECT_EQ(sim->SIOGetch(), kStatusReady | kStatusCtsOff | kStatusDsrOff);
  sim->Status |= kStatusReady;
  const uint8_t byte = 0x41;
  EXPECT_EQ(sim->SendFrame(&byte, 1), 0);
  EXPECT_TRUE(rig.Captions().empty());
}

TEST(PortObjectTest, GetchStopsOnceTheThreadWasToldTo) {
  Rig rig;
  auto sim = rig.OpenSim(2);
  ScriptedSerial& serial = rig.ports.Port("COM2");
  serial.Deliver({0x41, 0x42});
  EXPECT_TRUE(sim->Getch());
  sim->Terminate();
  EXPECT_FALSE(sim->Getch());
  EXPECT_EQ(serial.Unread(), 1);
}

TEST(PortObjectTest, PortParamsShowTheSpeedInUse) {
  Rig rig;
  auto sim = rig.OpenSim(4, 57600);
  const PortParams params = sim->GetPortParams();
  EXPECT_EQ(params.portNumber, 4);
  EXPECT_EQ(params.bitRate, 57600u);
  EXPECT_EQ(params.dataBits, 8);
  EXPECT_EQ(params.stopBits, 0);
  EXPECT_EQ(params.parity, 0);

  rig.ports.Add("COM5").Fail(SerialCall::Open, kFailure);
  SIM absent(rig.services, 5, 57600);
  EXPECT_EQ(absent.GetPortParams().bitRate, 0u);
  EXPECT_EQ(absent.GetPortParams().dataBits, 0);
}

struct CloseCase {
  const char* name;
  bool cts;
  bool dsr;
  bool escape;
};
void PrintTo(const CloseCase& c, std::ostream* os) { *os << c.name; }

class ClosePortTest : public ::testing::TestWithParam<CloseCase> {};

TEST_P(ClosePortTest, SendsTheEscapeOnlyToALiveModule) {
  const CloseCase& c = GetParam();
  Rig rig;
  auto sim = rig.OpenSim(3);
  ScriptedSerial& serial = rig.ports.Port("COM3");
  serial.SetLines(c.cts, c.dsr);
  const uint32_t start = rig.clock.Ticks();

  sim->ClosePort();
  const std::vector<uint8_t> escape = {0x1B, 0x5A};
  EXPECT_EQ(serial.Written(), c.escape ? escape : std::vector<uint8_t>());
  EXPECT_EQ(rig.clock.Ticks() - start, c.escape ? 200u : 0u);
  EXPECT_TRUE(serial.Closed());
  EXPECT_FALSE(sim->IsOpen());
  EXPECT_EQ(test::ProtocolTexts(rig.protocol),
            std::vector<std::string>{"COM3: Канал деинициализирован"});

  sim->ClosePort();
  EXPECT_EQ(rig.protocol.Lines().size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(Lines, ClosePortTest,
                         ::testing::Values(CloseCase{"BothOn", true, true, true},
                                           CloseCase{"DsrOff", true, false, false},
                                           CloseCase{"CtsOff", false, true, false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(PortObjectTest, ProtocolLinesOfAnotherThreadAreWrittenOnTheUiThread) {
  Rig rig;
  auto sim = rig.OpenSim(3);
  std::thread::id writer;
  rig.protocol.SetLineListener([&](const std::string&) { writer = std::this_thread::get_id(); });
  std::atomic<bool> returned{false};
  std::thread other([&] {
    sim->PostProtocolLine("COM3: line");
    returned = true;
  });
  ASSERT_TRUE(rig.ui.PumpUntil([&] { return returned.load(); }));
  other.join();
  EXPECT_EQ(writer, std::this_thread::get_id());
  EXPECT_EQ(test::ProtocolTexts(rig.protocol), std::vector<std::string>{"COM3: line"});
}

class CountingThread final : public DeviceThread {
 public:
  ~CountingThread() override { Stop(); }
  std::atomic<int> runs{0};
  std::atomic<bool>* ended = nullptr;  // set when the body returns

 protected:
  void Execute() override {
    ++runs;
    while (!Terminated()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    if (ended != nullptr) *ended = true;
  }
};

TEST(DeviceThreadTest, BodyRunsOnceAfterResumeAndStopsOnTerminate) {
  CountingThread thread;
  EXPECT_EQ(thread.runs.load(), 0);
  thread.Resume();
  thread.Resume();
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (thread.runs.load() == 0 && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  thread.Terminate();
  thread.WaitFor();
  EXPECT_EQ(thread.runs.load(), 1);
  EXPECT_TRUE(thread.Terminated());
}

TEST(DeviceThreadTest, DestructorStopsARunningBody) {
  std::atomic<bool> ended{false};
  auto thread = std::make_unique<CountingThread>();
  thread->ended = &ended;
  thread->Resume();
  ASSERT_TRUE(test::Eventually([&] { return thread->runs.load() == 1; }));
  thread.reset();
  EXPECT_TRUE(ended.load()) << "the destructor returned before the body ended";
}

TEST(DeviceThreadTest, NeverResumedThreadEndsQuietly) {
  CountingThread thread;
  thread.Terminate();
  thread.WaitFor();
  EXPECT_EQ(thread.runs.load(), 0);
}

}  // namespace
}  // namespace mirel
