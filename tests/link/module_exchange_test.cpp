// The command exchange: the ready wait, one frame per command, the command lock.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <future>
#include <optional>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "commands/channel_settings.h"
#include "link/module_link.h"
#include "support/module_wire.h"
#include "support/rig.h"

namespace mirel {
namespace {

using Bytes = std::vector<uint8_t>;
using test::ModuleFrame;
using test::Rig;
using test::ScriptedSerial;
using test::WireByte;
using test::operator+;

class ModuleExchangeTest : public ::testing::Test {
 protected:
  ModuleExchangeTest() {
    link.Port[0] = rig.OpenSim(1);
    records.CurrentSettings[0].ModulePresent = 1;
  }

  Rig rig;
  ChannelRecords& records = rig.records;
  ModuleLink& link = rig.link;
  ScriptedSerial& serial() { return rig.ports.Port("COM1"); }
};

TEST_F(ModuleExchangeTest, AbsentModuleGetsNothing) {
  records.CurrentSettings[0].ModulePresent = 0;
  const uint16_t words[] = {11};
  const uint32_t start = rig.clock.Ticks();
  EXPECT_EQ(link.IsModulePresent(0), 0);
  EXPECT_EQ(link.SendModuleCommand(words, 2, 0), 0);
  EXPECT_TRUE(serial().Written().empty());
  EXPECT_EQ(rig.clock.Ticks(), start);
}

struct WordsCase {
  const char* name;
  std::vector<uint16_t> words;
  uint16_t byteCount;
  int16_t result;
  Bytes wire;
};
void PrintTo(const WordsCase& c, std::ostream* os) { *os << c.name; }

class CommandWordsTest : public ModuleExchangeTest,
                         public ::testing::WithParamInterface<WordsCase> {};

TEST_P(CommandWordsTest, SendsTheWordsLittleEndianAsOneFrame) {
  const WordsCase& c = GetParam();
  EXPECT_EQ(link.SendModuleCommand(c.words.data(), c.byteCount, 0), c.result);
  EXPECT_EQ(serial().Written(), c.wire);
}

INSTANTIATE_TEST_SUITE_P(
    Commands, CommandWordsTest,
    ::testing::Values(
        WordsCase{"TwoWords", {0x0016, 0x0003}, 4, 4, {0x02, 0x16, 0x00, 0x03, 0x00, 0x0D}},
        WordsCase{"CodedBytes",
                  {0x0102, 0x0A0D},
                  4,
                  4,
                  {0x02, 0x10, 0x22, 0x01, 0x10, 0x2D, 0x10, 0x2A, 0x0D}},
        WordsCase{
            "OddByteCountTakesTheLowByte", {0x1234, 0xABCD}, 3, 3, {0x02, 0x34, 0x12, 0xCD, 0x0D}},
        WordsCase{"NoBytes", {0x0016}, 0, 0, {}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ModuleExchangeTest, SecondCommandGoesOutAfterTheReadyByteThatFollowsTheFirst) {
  serial().ReplyEvery({0x0D}, {0x06}, 250);
  const uint16_t first[] = {0x0004, 0x0041};
  const uint16_t second[] = {0x0003, 0x0042};
  const uint32_t start = rig.clock.Ticks();

  ASSERT_EQ(link.SendModuleCommand(first, 4, 0), 4);
  EXPECT_EQ(rig.clock.Ticks(), start);
  ASSERT_EQ(link.SendModuleCommand(second, 4, 0), 4);
  EXPECT_EQ(rig.clock.Ticks() - start, 250u);

  std::vector<WireByte> expected;
  for (const uint8_t byte : Bytes{0x02, 0x04, 0x00, 0x41, 0x00, 0x0D})
    expected.push_back({true, byte});
  expected.push_back({false, 0x06});
  for (const uint8_t byte : Bytes{0x02, 0x03, 0x00, 0x42, 0x00, 0x0D})
    expected.push_back({true, byte});
  EXPECT_EQ(serial().Transcript(), expected);
}

TEST_F(ModuleExchangeTest, ModuleThatNeverAnswersFailsEachCommandAfterOneSecond) {
  const uint16_t words[] = {0x0002, 0x0041};
  ASSERT_EQ(link.SendModuleCommand(words, 4, 0), 4);
  serial().ClearWritten();
  for (int i = 1; i <= 2; ++i) {
    const uint32_t start = rig.clock.Ticks();
    EXPECT_EQ(link.SendModuleCommand(words, 4, 0), 0);
    EXPECT_EQ(rig.clock.Ticks() - start, 1000u);
  }
  EXPECT_TRUE(serial().Written().empty());
}

TEST_F(ModuleExchangeTest, ReadyWaitTakesOneByteAtATimeAndLeavesEveryFrameForThePoll) {
  const uint8_t command = 0x41;
  ASSERT_EQ(link.Port[0]->SendFrame(&command, 1), 1);  // uses up the ready signal
  const Bytes lifted = {0x01, 0x00, 0xFF, 0xFF};
  const Bytes putDown = {0x01, 0x00, 0xFE, 0xFF};
  serial().Deliver(ModuleFrame(lifted) + ModuleFrame(putDown) + Bytes{0x06, 'x'});
  EXPECT_EQ(link.WaitModuleReady(0), 1);
  EXPECT_EQ(serial().Unread(), 1);  // 'x' after the ready byte is left
  for (const Bytes& expected : {lifted, putDown}) {
    uint8_t frame[10] = {};
    EXPECT_EQ(link.Port[0]->ReadFrame(frame, 10), 4);
    EXPECT_EQ(Bytes(frame, frame + 4), expected);
  }
}

// A module whose DSR line reads off cannot answer (a pulled cable, a lost connection): the wait
// fails at once. A line that cannot be read tells nothing: the wait takes its second.
TEST_F(ModuleExchangeTest, ReadyWaitEndsAtOnceWhenTheDsrLineReadsOff) {
  const uint8_t command = 0x41;
  ASSERT_EQ(link.Port[0]->SendFrame(&command, 1), 1);  // uses up the ready signal
  serial().SetLines(true, false);
  uint32_t start = rig.clock.Ticks();
  EXPECT_EQ(link.WaitModuleReady(0), 0);
  EXPECT_EQ(rig.clock.Ticks(), start);

  serial().SetLines(true, true);
  serial().Fail(test::SerialCall::ModemLines, "lines unreadable");
  start = rig.clock.Ticks();
  EXPECT_EQ(link.WaitModuleReady(0), 0);
  EXPECT_EQ(rig.clock.Ticks() - start, kReadyTimeoutMs);
}

// On the real clock the ready wait sleeps until its byte arrives: it looks at the port when it
// starts and when the backend wakes it, not every millisecond between.
TEST(ReadyWaitTest, SleepsUntilTheReadyByteArrives) {
  Rig rig{{.clock = test::RigClock::kSteady}};
  rig.link.Port[0] = rig.OpenSim(1);
  rig.records.CurrentSettings[0].ModulePresent = 1;
  ScriptedSerial& serial = rig.ports.Port("COM1");
  const uint8_t command = 0x41;
  ASSERT_EQ(rig.link.Port[0]->SendFrame(&command, 1), 1);
  const int looksBefore = serial.Calls(test::SerialCall::QueuedInput);
  std::thread module([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    serial.Deliver({0x06});
  });
  EXPECT_EQ(rig.link.WaitModuleReady(0), 1);
  module.join();
  EXPECT_LE(serial.Calls(test::SerialCall::QueuedInput) - looksBefore, 4);
}

TEST_F(ModuleExchangeTest, ReadyWaitWithoutPortObjectFails) {
  link.Port[0].reset();
  EXPECT_EQ(link.WaitModuleReady(0), 0);
  const uint16_t words[] = {11};
  EXPECT_EQ(link.SendModuleCommand(words, 2, 0), 0);
}

TEST_F(ModuleExchangeTest, AFailingPortShowsEachFailureOfACommandOnce) {
  const uint16_t words[] = {0x0002, 0x0041};
  ASSERT_EQ(link.SendModuleCommand(words, 4, 0), 4);  // no ready byte follows
  serial().Fail(test::SerialCall::ModemLines, "lines unreadable");
  EXPECT_EQ(link.SendModuleCommand(words, 4, 0), 0);  // a second of ready wait, each step failing
  EXPECT_EQ(rig.Captions(), std::vector<std::string>{"LastError - SIOGetch"});
}

// A message box runs the user-interface thread's events, and a close request or a station hand-over
// among them sends commands: the box of a failed command comes after its command lock was
// released, so another command for the channel can go out meanwhile.
class CommandInBoxOperator final : public OperatorServices {
 public:
  void Beep() override {}
  void MessageBox(const std::string&, const std::string&) override {
    if (!shown.exchange(true)) onFirstBox();
  }
  Answer Question(const std::string&, const std::string&) override { return Answer::kCancel; }
  std::optional<std::string> OpenFileDialog(const FileDialogOptions&) override { return {}; }
  std::optional<std::string> SaveFileDialog(const FileDialogOptions&) override { return {}; }
  void ShowModal(DialogModel&) override {}
  void ShowReReceptionPlot(float, const std::string&, const std::string&) override {}

  std::atomic<bool> shown{false};
  std::function<void()> onFirstBox;
};

TEST(CommandLockTest, IsReleasedBeforeTheMessageBoxOfAFailedCommand) {
  Rig rig;
  CommandInBoxOperator operatorServices;
  LinkServices services{rig.clock, rig.ports, operatorServices, rig.ui, rig.protocol};
  ScriptedSerial& serial = rig.AnsweringPort(1);
  ChannelRecords records;
  ModuleLink link(services, records);
  link.Port[0] = std::make_unique<SIM>(services, 1, 9600);
  records.CurrentSettings[0].ModulePresent = 1;
  serial.ReplyEvery({0x0D}, {0x06});
  serial.Fail(test::SerialCall::ModemLines, "lines unreadable");

  std::future<int16_t> inBox;
  bool sentWhileShown = false;
  operatorServices.onFirstBox = [&] {
    inBox = std::async(std::launch::async, [&] {
      const uint16_t shutdown[] = {11};
      return link.SendModuleCommand(shutdown, 2, 0);
    });
    sentWhileShown = inBox.wait_for(std::chrono::seconds(10)) == std::future_status::ready;
  };
  const uint16_t words[] = {0x0004, 0x0041};
  EXPECT_EQ(link.SendModuleCommand(words, 4, 0), 4);
  ASSERT_TRUE(inBox.valid());
  EXPECT_EQ(inBox.get(), 2);
  EXPECT_TRUE(sentWhileShown);
}

// Splits the bytes written into the payloads of their frames (the payloads here need no coding).
std::vector<Bytes> Frames(const Bytes& written) {
  std::vector<Bytes> frames;
  Bytes current;
  bool open = false;
  for (const uint8_t byte : written) {
    if (byte == 0x02) {
      EXPECT_FALSE(open) << "a frame started inside another";
      open = true;
      current.clear();
    } else if (byte == 0x0D) {
      EXPECT_TRUE(open) << "a frame ended that had not started";
      open = false;
      frames.push_back(current);
    } else {
      current.push_back(byte);
    }
  }
  return frames;
}

TEST_F(ModuleExchangeTest, CommandsFromTwoThreadsAndAPollGoOutWholeAndInTurn) {
  constexpr int kCommands = 200;
  serial().ReplyEvery({0x0D}, {0x06});
  std::atomic<bool> done{false};
  std::atomic<int> failures{0};
  std::thread poll([&] {
    while (!done.load()) {
      link.Port[0]->SIOGetch();
      std::this_thread::yield();
    }
  });
  auto send = [&](uint16_t code) {
    const uint16_t words[] = {code, 0x0101};
    for (int i = 0; i < kCommands; ++i) {
      if (link.SendModuleCommand(words, 4, 0) != 4) ++failures;
    }
  };
  std::thread watcher(send, 0x0016);
  send(0x0003);
  watcher.join();
  done = true;
  poll.join();

  EXPECT_EQ(failures.load(), 0);
  const std::vector<Bytes> frames = Frames(serial().Written());
  ASSERT_EQ(frames.size(), 2u * kCommands);
  int fromWatcher = 0;
  for (const Bytes& frame : frames) {
    ASSERT_TRUE(frame == (Bytes{0x16, 0x00, 0x01, 0x01}) ||
                frame == (Bytes{0x03, 0x00, 0x01, 0x01}));
    fromWatcher += frame[0] == 0x16;
  }
  EXPECT_EQ(fromWatcher, kCommands);
}

}  // namespace
}  // namespace mirel
