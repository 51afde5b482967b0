/*
 * Drives the exchange emulation with handset, digit and timeout events on two channels. An event
 * enters through ExchangeEvent, which updates the shared ChannelRecords and sends state commands
 * by way of ModuleCommands to a RecordingSender, so the tests compare both the records and the
 * recorded frames. A table of scenarios covers the state changes, with each step starting from the
 * states the last one left. Separate tests cover a refused command, the full digit store and use
 * from two threads.
 */
#include "link/exchange.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <thread>
#include <vector>

#include "commands/module_commands.h"
#include "support/recording_sender.h"

namespace mirel::test {
namespace {

constexpr int A = 0;
constexpr int B = 1;
constexpr int16_t kLift = kHandsetLifted;
constexpr int16_t kPutDown = kHandsetPutDown;
constexpr int16_t kTimeout = kDiallingTimeout;

SentFrame State(int channel, int16_t state) {
  return {channel, {22, static_cast<uint16_t>(state)}};
}

// Both states are given in each step, whichever channel acts, so an unwanted change on the other
// line is noticed too.
struct Step {
  int channel;
  int16_t event;
  int16_t result;
  int16_t stateA;
  int16_t stateB;
  std::vector<SentFrame> frames;  // the state commands of this step, in order
  int16_t dialledCount = -1;      // of the acting channel; checked unless -1
};

// A row that leaves out the trailing fields starts with both stations idle and both modules
// present. A number belongs to the called side: A has to dial numberB, and B has to dial numberA.
struct Scenario {
  std::string name;
  std::vector<int16_t> numberA;
  std::vector<int16_t> numberB;
  std::vector<Step> steps;
  int16_t startA = kStationIdle;
  int16_t startB = kStationIdle;
  bool bothPresent = true;
};

std::ostream& operator<<(std::ostream& out, const Scenario& s) { return out << s.name; }

// A dials thirty-one digits of a thirty-digit number: the count stops at 29, so the number is
// never complete.
std::vector<Step> DialingThirtyOneDigits() {
  // The first digit stands apart from the loop because it alone changes a state: B goes from 3 to
  // 7 and gets a command, while later digits send nothing.
  std::vector<Step> steps = {{A, kLift, 1, 2, 3, {State(A, 2), State(B, 3)}, 0},
                             {A, 1, 1, 2, 7, {State(B, 7)}, 1}};
  for (int16_t count = 2; count <= 31; ++count) {
    steps.push_back({A, 1, 1, 2, 7, {}, static_cast<int16_t>(std::min<int>(count, 29))});
  }
  return steps;
}

// States in the rows: 0 off, 1 idle, 2 dialling, 3 answer tone, 4 ringing, 5 connected, 6 busy; 7
// follows the first digit, and 8 a lift by the called side before the number is complete. In
// CallAnsweredAndEnded B's number is 1, 2, 3, so the third digit takes B from 7 to 4, B's lift
// puts both at 5, and A's put-down returns both to 1. Frames include states passed through within
// one event: the only digit of a one-digit number sends 7 and then 4.
const Scenario kScenarios[] = {
    {"CallAnsweredAndEnded",
     {4},
     {1, 2, 3},
     {{A, kLift, 1, 2, 3, {State(A, 2), State(B, 3)}, 0},
      {A, 1, 1, 2, 7, {State(B, 7)}, 1},
      {A, 2, 1, 2, 7, {}, 2},
      {A, 3, 1, 2, 4, {State(B, 4)}, 3},
      {B, kLift, 1, 5, 5, {State(B, 5), State(A, 5)}},
      {B, kPutDown, 1, 5, 6, {State(B, 6), State(A, 5)}},
      {A, kPutDown, 1, 1, 1, {State(A, 6), State(A, 1), State(B, 1)}}}},
    {"WrongNumberGivesBusy",
     {4},
     {1, 2, 3},
     {{A, kLift, 1, 2, 3, {State(A, 2), State(B, 3)}},
      {A, 1, 1, 2, 7, {State(B, 7)}},
      {A, 2, 1, 2, 7, {}},
      {A, 4, 1, 2, 6, {State(B, 6)}, 3},
      {B, kLift, 0, 2, 6, {}},
      {A, kPutDown, 1, 1, 1, {State(A, 1), State(B, 1)}}}},
    {"DiallingTimeoutGivesBusy",
     {4},
     {1, 2, 3},
     {{A, kLift, 1, 2, 3, {State(A, 2), State(B, 3)}},
      {A, 1, 1, 2, 7, {State(B, 7)}},
      {A, 2, 1, 2, 7, {}},
      {A, kTimeout, 1, 2, 6, {State(B, 6)}}}},
    {"NoNumberRingsAtOnce",
     {4},
     {},
     {{A, kLift, 1, 2, 4, {State(A, 2), State(B, 4)}},
      {A, 5, 1, 2, 7, {State(B, 7)}, 1},
      {A, 6, 1, 2, 7, {}, 2}}},
    {"ThirtyDigitNumberNeverCompleted", {4}, std::vector<int16_t>(30, 1), DialingThirtyOneDigits()},
    {"SingleDigitNumberCompletesAtOnce",
     {4},
     {9},
     {{A, kLift, 1, 2, 3, {State(A, 2), State(B, 3)}},
      {A, 9, 1, 2, 4, {State(B, 7), State(B, 4)}},
      {A, kPutDown, 1, 1, 1, {State(A, 1), State(B, 1)}}}},
    {"CalledLiftsWhileCallerDials",
     {3},
     {1, 2},
     {{A, kLift, 1, 2, 3, {State(A, 2), State(B, 3)}},
      {A, 1, 1, 2, 7, {State(B, 7)}},
      {B, kLift, 1, 8, 8, {State(B, 8), State(A, 8)}},
      {A, kPutDown, 1, 8, 1, {State(B, 1)}},
      {A, kLift, 0, 8, 1, {}},
      {A, 5, 0, 8, 1, {}},
      {B, kPutDown, 0, 8, 1, {}},
      {B, kLift, 1, 3, 2, {State(B, 2), State(A, 3)}, 0}}},
    {"CalledLiftsDuringTheAnswerTone",
     {3},
     {1, 2},
     {{A, kLift, 1, 2, 3, {State(A, 2), State(B, 3)}},
      {B, kLift, 1, 8, 8, {State(B, 8), State(A, 8)}},
      {B, kPutDown, 1, 1, 8, {State(A, 1)}}}},
    {"CallerHangsUpWhileRinging",
     {},
     {1},
     {{B, kLift, 1, 4, 2, {State(B, 2), State(A, 4)}},
      {B, kPutDown, 1, 1, 1, {State(B, 1), State(A, 1)}}}},
    {"IdleTakesOnlyALift",
     {4},
     {1},
     {{A, kPutDown, 0, 1, 1, {}}, {A, kTimeout, 0, 1, 1, {}}, {A, 4, 0, 1, 1, {}}}},
    {"DiallingIgnoresUnknownEvents",
     {4},
     {1},
     {{A, kLift, 1, 2, 3, {State(A, 2), State(B, 3)}},
      {A, 16, 0, 2, 3, {}},
      {A, -4, 0, 2, 3, {}},
      {B, kPutDown, 0, 2, 3, {}}}},
    {"RingingLineTakesOnlyALift",
     {4},
     {1},
     {{A, kLift, 1, 2, 3, {State(A, 2), State(B, 3)}},
      {A, 1, 1, 2, 4, {State(B, 7), State(B, 4)}},
      {B, kPutDown, 0, 2, 4, {}},
      {B, 3, 0, 2, 4, {}}}},
    {"StateZeroIgnoresEverything",
     {4},
     {1},
     {{A, kLift, 0, 0, 0, {}},
      {A, kPutDown, 0, 0, 0, {}},
      {A, kTimeout, 0, 0, 0, {}},
      {A, 5, 0, 0, 0, {}},
      {B, kLift, 0, 0, 0, {}}},
     kStationOff,
     kStationOff},
    {"StateSixIgnoresEverything",
     {4},
     {1},
     {{A, kLift, 0, 6, 5, {}},
      {A, kPutDown, 0, 6, 5, {}},
      {A, kTimeout, 0, 6, 5, {}},
      {A, 3, 0, 6, 5, {}}},
     kStationBusy,
     kStationConnected},
    {"OneModuleAbsent",
     {4},
     {1},
     {{A, kLift, 0, 1, 1, {}}, {B, kLift, 0, 1, 1, {}}},
     kStationIdle,
     kStationIdle,
     false},
};

// Member order matters: commands_ is built from records_ and sender_, and exchange_ from records_
// and commands_, and members are constructed in the order of their declaration.
class ExchangeScenarioTest : public testing::TestWithParam<Scenario> {
 protected:
  // Writes straight into the record, so no command takes part in the setup. The copy checks no
  // bounds: a row's number must fit PhoneNumber.
  void StoreNumber(int channel, const std::vector<int16_t>& digits) {
    ChannelSettings& line = records_.CurrentSettings[channel];
    line.PhoneNumberLength = static_cast<int16_t>(digits.size());
    std::copy(digits.begin(), digits.end(), line.PhoneNumber);
  }

  ChannelRecords records_;
  RecordingSender sender_;
  ModuleCommands commands_{records_, sender_};
  ExchangeEmulation exchange_{records_, commands_};
};

TEST_P(ExchangeScenarioTest, StatesFollowTheEvents) {
  const Scenario& s = GetParam();
  StoreNumber(A, s.numberA);
  StoreNumber(B, s.numberB);
  records_.CurrentSettings[A].StationState = s.startA;
  records_.CurrentSettings[B].StationState = s.startB;
  records_.CurrentSettings[A].ModulePresent = 1;
  // With B absent, a lift is expected to do nothing on either channel, A's included.
  records_.CurrentSettings[B].ModulePresent = s.bothPresent ? 1 : 0;
  for (size_t i = 0; i < s.steps.size(); ++i) {
    const Step& step = s.steps[i];
    SCOPED_TRACE("step " + std::to_string(i + 1) + ": event " + std::to_string(step.event) +
                 " on " + static_cast<char>('A' + step.channel));
    // Drops the frames of earlier steps, so the comparison below sees this step's commands alone;
    // the records are kept.
    sender_.Clear();
    EXPECT_EQ(exchange_.ExchangeEvent(step.channel, step.event), step.result);
    EXPECT_EQ(records_.CurrentSettings[A].StationState, step.stateA);
    EXPECT_EQ(records_.CurrentSettings[B].StationState, step.stateB);
    EXPECT_EQ(sender_.Frames(), step.frames);
    if (step.dialledCount >= 0) {
      EXPECT_EQ(records_.CurrentSettings[step.channel].DialledCount, step.dialledCount);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Scenarios, ExchangeScenarioTest, testing::ValuesIn(kScenarios),
                         [](const auto& info) { return info.param.name; });

class ExchangeTest : public testing::Test {
 protected:
  // No number is stored here, so a lift makes the called side ring at once instead of giving an
  // answer tone first.
  void SetUp() override {
    for (ChannelSettings& line : records_.CurrentSettings) {
      line.ModulePresent = 1;
      line.StationState = kStationIdle;
    }
  }

  ChannelRecords records_;
  RecordingSender sender_;
  ModuleCommands commands_{records_, sender_};
  ExchangeEmulation exchange_{records_, commands_};
};

// A failed state command is not retried; the record holds the state that was meant.
TEST_F(ExchangeTest, GoesOnFromTheMeantStateAfterAFailedCommand) {
  // Refuses the first command, which is A's state 2. Only B's frame is recorded, yet the event
  // still returns 1 and A's record reads dialling.
  sender_.RefuseCommand(1);
  EXPECT_EQ(exchange_.ExchangeEvent(A, kLift), 1);
  EXPECT_EQ(records_.CurrentSettings[A].StationState, kStationDialling);
  EXPECT_EQ(records_.CurrentSettings[B].StationState, kStationRinging);
  EXPECT_EQ(sender_.Frames(), (std::vector<SentFrame>{State(B, 4)}));
}

TEST_F(ExchangeTest, LaterDigitsOverwriteTheLastPlace) {
  ASSERT_EQ(exchange_.ExchangeEvent(A, kLift), 1);
  // These 29 digits fill places 0 to 28. The 5 then goes to place 29 without raising the count,
  // and the 6 replaces it there.
  for (int i = 0; i < 29; ++i) exchange_.ExchangeEvent(A, 1);
  exchange_.ExchangeEvent(A, 5);
  exchange_.ExchangeEvent(A, 6);
  EXPECT_EQ(records_.CurrentSettings[A].DialledCount, 29);
  EXPECT_EQ(records_.CurrentSettings[A].DialledDigits[28], 1);
  EXPECT_EQ(records_.CurrentSettings[A].DialledDigits[29], 6);
}

// The poll's events arrive on a watcher thread while the user-interface thread changes numbers,
// tones and states; run under the thread sanitizer this shows the shared fields are guarded.
TEST_F(ExchangeTest, EventsRunBesideUserInterfaceCommands) {
  std::thread watcher([this] {
    const int16_t events[] = {kLift, 1, 2, kPutDown};
    for (int i = 0; i < 2000; ++i) {
      // Eight events make one round: a lift, the digits 1 and 2 and a put-down on A, then the same
      // on B. The results depend on how the threads interleave, so they are not checked.
      exchange_.ExchangeEvent(i % 8 < 4 ? A : B, events[i % 4]);
    }
  });
  const int16_t number[] = {1, 2};
  for (int i = 0; i < 500; ++i) {
    commands_.StorePhoneNumber(number, static_cast<int16_t>(i % 3), i % 2);
    commands_.SetStationSignals(425, -10, 1, 425, -10, 1, 10, 425, -10, 1, 0.35f, 0.7f, i % 2);
    commands_.SetStationState(kStationIdle, i % 2);
    const ChannelSettings copy = records_.Snapshot(i % 2);
    EXPECT_GE(copy.StationState, kStationOff);
  }
  // The thread uses the fixture's members and must end before they are destroyed; destroying a
  // std::thread that is still joinable would also terminate the program.
  watcher.join();
}

}  // namespace
}  // namespace mirel::test
