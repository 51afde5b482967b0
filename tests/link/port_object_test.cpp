// The port level of the port object: frames sent on the ready signal, the receive steps, failed
// platform calls and their message boxes, closing the port, and the suspended thread.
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
#include "support/module_wire.h"
#include "support/rig.h"

namespace mirel {
namespace {

using Bytes = std::vector<uint8_t>;
using test::ModuleFrame;
using test::Rig;
using test::ScriptedSerial;
using test::SerialCall;
using test::operator+;

// Scripted for the failing call and expected unchanged in its message box.
constexpr const char* kFailure = "The device does not recognize the command.";

class SendReceiveTest : public ::testing::Test {
 protected:
  Rig rig;
  // Has to stand between its neighbours: it uses the services of the rig, and opening it adds the
  // COM1 that the next line looks up. It is also destroyed before the rig.
  std::unique_ptr<SIM> sim = rig.OpenSim(1);
  ScriptedSerial& serial = rig.ports.Port("COM1");
};

TEST_F(SendReceiveTest, AFrameGoesOutCodedOnlyOnTheNextReadyByte) {
  // 0x0D would end the frame early, so it goes out as 10 2D. The returned 2 counts the payload
  // before coding.
  const Bytes payload = {0x41, 0x0D};
  ASSERT_EQ(sim->SendFrame(payload.data(), 2), 2);
  EXPECT_EQ(serial.Written(), (Bytes{0x02, 0x41, 0x10, 0x2D, 0x0D}));
  serial.ClearWritten();

  // The first frame used up the ready signal. SendFrame does not wait for the next one but refuses
  // at once. Waiting is left to the module exchange.
  EXPECT_EQ(sim->SendFrame(payload.data(), 2), 0);
  EXPECT_TRUE(serial.Written().empty());

  serial.Deliver({kReadyByte});
  // The ready byte counts only once a receive step has taken it in. Its arrival on the port alone
  // changes nothing.
  sim->SIOGetch();
  EXPECT_EQ(sim->SendFrame(payload.data(), 2), 2);
  EXPECT_EQ(serial.Written(), (Bytes{0x02, 0x41, 0x10, 0x2D, 0x0D}));
}

TEST_F(SendReceiveTest, AFrameOfNothingSendsNothingAndKeepsTheReadySignal) {
  EXPECT_EQ(sim->SendFrame(nullptr, 0), 0);
  EXPECT_TRUE(serial.Written().empty());
  const uint8_t byte = 0x41;
  // Succeeds without a new ready byte, so the empty frame before it did not use up the signal.
  EXPECT_EQ(sim->SendFrame(&byte, 1), 1);
}

TEST_F(SendReceiveTest, AFrameThatCannotBeWrittenFailsWithOneMessage) {
  // Two writes pass, the frame start and 0x41, and the third is refused.
  serial.Fail(test::SerialCall::WriteByte, "write refused", 2);
  const Bytes payload = {0x41, 0x42, 0x43};
  EXPECT_EQ(sim->SendFrame(payload.data(), 3), 0);
  // The remaining bytes are not tried after the refusal. Each further try would have brought a box
  // of its own.
  EXPECT_EQ(serial.Written(), (Bytes{0x02, 0x41}));
  ASSERT_EQ(rig.Captions(), std::vector<std::string>{"LastError - Put"});
  EXPECT_EQ(rig.operatorServices.Messages()[0].text, "write refused");
}

TEST_F(SendReceiveTest, EveryReceiveStepReadsTheLines) {
  serial.SetLines(false, true);
  // The ready signal left by the negotiation stays in the status until a frame is sent, so it
  // accompanies the line bits in all these values.
  EXPECT_EQ(sim->SIOGetch(), kStatusReady | kStatusCtsOff);
  serial.SetLines(true, false);
  // The CTS bit is gone again: the line bits describe the present step and are not collected over
  // several.
  EXPECT_EQ(sim->TakeInFrame(), kStatusReady | kStatusDsrOff);
  serial.SetLines(true, true);
  EXPECT_EQ(sim->SIOGetch(), kStatusReady);
}

TEST_F(SendReceiveTest, SIOGetchDecodesOneByteAtATime) {
  // Four bytes: 02 41 0D for the frame, then a character outside it.
  serial.Deliver(ModuleFrame({0x41}) + Bytes{'x'});
  EXPECT_EQ(sim->SIOGetch(), kStatusReady | kStatusFrameOpen);
  EXPECT_EQ(serial.Unread(), 3);
  // Takes the payload byte 0x41, which goes into the open frame and is not reported as a
  // character.
  sim->SIOGetch();
  EXPECT_EQ(sim->SIOGetch(), kStatusReady | kStatusFrameReady);
  // The character is reported in the low byte of the status, beside the frame that still waits to
  // be read.
  EXPECT_EQ(sim->SIOGetch(), kStatusReady | kStatusFrameReady | kStatusCharacter | 'x');
  uint8_t frame[4] = {};
  EXPECT_EQ(sim->ReadFrame(frame, 4), 1);
  EXPECT_EQ(frame[0], 0x41);
  // Reading the frame cleared its bit, and as nothing more was received, the character of the step
  // before is not reported again.
  EXPECT_EQ(sim->SIOGetch(), kStatusReady);
}

// One poll step: all that waits up to the end of one frame, at most kTakeInLimit bytes, and
// nothing while a frame still waits to be read.
struct TakeInCase {
  const char* name;
  Bytes received;
  bool frameWaiting;  // a frame was completed before, and not read
  uint16_t status;    // returned by the step
  int unread;         // bytes left on the port
};
void PrintTo(const TakeInCase& c, std::ostream* os) { *os << c.name; }

class TakeInTest : public SendReceiveTest, public ::testing::WithParamInterface<TakeInCase> {};

TEST_P(TakeInTest, TakesWhatWaitsUpToTheEndOfOneFrame) {
  const TakeInCase& c = GetParam();
  if (c.frameWaiting) {
    serial.Deliver(ModuleFrame({0x01}));
    // Completes a frame and leaves it unread, which must make the next step take nothing.
    ASSERT_NE(sim->TakeInFrame() & kStatusFrameReady, 0);
  }
  serial.Deliver(c.received);
  EXPECT_EQ(sim->TakeInFrame(), c.status);
  EXPECT_EQ(serial.Unread(), c.unread);
}

// None of the payload bytes needs coding, so the frame is 02 01 00 FF FF 0D.
const Bytes kEvent = ModuleFrame({0x01, 0x00, 0xFF, 0xFF});  // 6 bytes
const Bytes kJunk(300, 'j');

// The bytes left show where a step stopped. With two frames it ends after the first and leaves 6.
// With 300 junk bytes, a frame and 'k' it passes the junk, ends with the frame and leaves 1, and
// the status still holds the last 'j'. A ready byte does not end the step: after 'a', 06, 1B the
// 'b' is taken too, and it is the character reported. With ten bytes over kTakeInLimit those ten
// stay.
INSTANTIATE_TEST_SUITE_P(
    Steps, TakeInTest,
    ::testing::Values(TakeInCase{"Nothing", {}, false, kStatusReady, 0},
                      TakeInCase{"AFrame", kEvent, false, kStatusReady | kStatusFrameReady, 0},
                      TakeInCase{"AHalfFrame", Bytes(kEvent.begin(), kEvent.begin() + 3), false,
                                 kStatusReady | kStatusFrameOpen, 0},
                      TakeInCase{"TwoFramesOneAtATime", kEvent + kEvent, false,
                                 kStatusReady | kStatusFrameReady, 6},
                      TakeInCase{"JunkThenAFrame", kJunk + kEvent + Bytes{'k'}, false,
                                 kStatusReady | kStatusFrameReady | kStatusCharacter | 'j', 1},
                      TakeInCase{"JunkAndAReadyByte", Bytes{'a', kReadyByte, 0x1B, 'b'}, false,
                                 kStatusReady | kStatusCharacter | kStatusEscape | 'b', 0},
                      TakeInCase{"AtMostTheLimit", Bytes(kTakeInLimit + 10, 'j'), false,
                                 kStatusReady | kStatusCharacter | 'j', 10},
                      TakeInCase{"NothingWhileAFrameWaits", kEvent, true,
                                 kStatusReady | kStatusFrameReady, 6}),
    [](const auto& info) { return std::string(info.param.name); });

struct FailureCase {
  const char* name;
  SerialCall failing;
  // Brings the different return types to int. A call that returns nothing gives 0.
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
  // With all three lines on, a false from GetCTS, GetDSR or GetDCD can come only from the failure.
  serial.SetLines(true, true, true);
  // A waiting byte lets the reading calls get past the empty queue to the read that fails.
  serial.Deliver({0x41});
  serial.Fail(c.failing, kFailure);
  EXPECT_EQ(c.call(*sim), c.value);
  EXPECT_EQ(rig.Captions(), c.captions);
  for (const auto& message : rig.operatorServices.Messages()) EXPECT_EQ(message.text, kFailure);
  // A failed call is shown to the operator but leaves no line in the protocol.
  EXPECT_TRUE(rig.protocol.Lines().empty());
}

// GetNoWait gives -1, which no received byte can equal, while Getch gives false. Unreadable lines
// count as off, but the receive step goes on and still takes 0x41. An unreadable queue ends the
// step without a character, so only the ready bit is left. Getch is the exception that shows no
// box when the queue cannot be read.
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
  // A closed port reads as both lines off. The ready signal survives the close.
  EXPECT_EQ(sim->SIOGetch(), kStatusReady | kStatusCtsOff | kStatusDsrOff);
  EXPECT_EQ(sim->TakeInFrame(), kStatusReady | kStatusCtsOff | kStatusDsrOff);
  const uint8_t byte = 0x41;
  // Refused because the port is closed, even though the status above still shows the module as
  // ready.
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
  // The second byte was waiting, yet Getch left it on the port once the thread was told to end.
  EXPECT_EQ(serial.Unread(), 1);
}

TEST(PortObjectTest, PortParamsShowTheSpeedInUse) {
  Rig rig;
  auto sim = rig.OpenSim(4, 57600);
  const PortParams params = sim->GetPortParams();
  EXPECT_EQ(params.portNumber, 4);
  EXPECT_EQ(params.bitRate, 57600u);
  EXPECT_EQ(params.dataBits, 8);
  // A code and not a count: 0 stands for one stop bit, as in the Win32 DCB.
  EXPECT_EQ(params.stopBits, 0);
  EXPECT_EQ(params.parity, 0);

  rig.ports.Add("COM5").Fail(SerialCall::Open, kFailure);
  SIM absent(rig.services, 5, 57600);
  // A port that did not open reports zeros, and not the 57600 that was asked for.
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
  // Set after the open, so the close must read the lines afresh to find out whether the module is
  // alive.
  serial.SetLines(c.cts, c.dsr);
  const uint32_t start = rig.clock.Ticks();

  sim->ClosePort();
  const std::vector<uint8_t> escape = {0x1B, 0x5A};
  EXPECT_EQ(serial.Written(), c.escape ? escape : std::vector<uint8_t>());
  // The 200 ms are spent only when the escape goes out. With a module that is off or disconnected,
  // closing takes no time.
  EXPECT_EQ(rig.clock.Ticks() - start, c.escape ? 200u : 0u);
  EXPECT_TRUE(serial.Closed());
  EXPECT_FALSE(sim->IsOpen());
  EXPECT_EQ(test::ProtocolTexts(rig.protocol),
            std::vector<std::string>{"COM3: Канал деинициализирован"});

  // A second close does nothing: the count of protocol lines stays at 1.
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
  // The dispatcher's work runs on this thread, so it has to be pumped while the other thread
  // posts. Joining first could leave both waiting for each other.
  ASSERT_TRUE(rig.ui.PumpUntil([&] { return returned.load(); }));
  other.join();
  // The thread id is compared only after the join, when nothing else can write it.
  EXPECT_EQ(writer, std::this_thread::get_id());
  EXPECT_EQ(test::ProtocolTexts(rig.protocol), std::vector<std::string>{"COM3: line"});
}

class CountingThread final : public DeviceThread {
 public:
  // The body must end while this class still exists. In the base destructor the members that
  // Execute uses would already be gone.
  ~CountingThread() override { Stop(); }
  std::atomic<int> runs{0};
  // Points outside the object, so that a test can still read it after the thread is destroyed. It
  // has to be set before Resume.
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
  // The second call must not start the body again, which the count of 1 at the end confirms.
  thread.Resume();
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  // Terminate has to wait until the body has begun. A thread told to end before that may never run
  // its body, and the count would be 0. The deadline keeps a body that never starts from hanging
  // the test.
  while (thread.runs.load() == 0 && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  thread.Terminate();
  thread.WaitFor();
  EXPECT_EQ(thread.runs.load(), 1);
  EXPECT_TRUE(thread.Terminated());
}

TEST(DeviceThreadTest, DestructorStopsARunningBody) {
  // Declared before the thread, so it outlives the body that writes to it.
  std::atomic<bool> ended{false};
  auto thread = std::make_unique<CountingThread>();
  thread->ended = &ended;
  thread->Resume();
  // Makes sure that the body is inside its loop. Otherwise the destructor might have nothing to
  // stop.
  ASSERT_TRUE(test::Eventually([&] { return thread->runs.load() == 1; }));
  thread.reset();
  EXPECT_TRUE(ended.load()) << "the destructor returned before the body ended";
}

TEST(DeviceThreadTest, NeverResumedThreadEndsQuietly) {
  CountingThread thread;
  thread.Terminate();
  // Must return although Resume was never called, and without running the body on the way out.
  thread.WaitFor();
  EXPECT_EQ(thread.runs.load(), 0);
}

}  // namespace
}  // namespace mirel
