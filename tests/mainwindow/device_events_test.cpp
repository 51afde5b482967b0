// The main window's watcher side: the protocol lines of every pair of station states, calls set
// up between two emulated modules through the running watchers, a pulled cable, a powered-off
// simulator, and the window destroyed while a watcher is busy.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <mutex>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "mainwindow/tform1.h"
#include "support/eventually.h"
#include "support/rig.h"
#include "support/temp_dir.h"
#include "support/working_configuration.h"

namespace mirel {
namespace {

using test::Eventually;

// ---------------------------------------------------------------------------------------------
// The lines of each pair of states, read when the message is handled.

struct PairCase {
  int16_t a;
  int16_t b;
  std::vector<std::string> lines;
};
void PrintTo(const PairCase& c, std::ostream* os) { *os << "A=" << c.a << " B=" << c.b; }

class StationChangedTest : public ::testing::TestWithParam<PairCase> {
 protected:
  test::Rig rig{{.start = test::RigStart::kWindow}};
  TForm1& window = *rig.window;
};

TEST_P(StationChangedTest, WritesTheLinesOfThePair) {
  const PairCase& c = GetParam();
  {
    std::lock_guard<std::recursive_mutex> guard(window.Records.stationLock);
    window.Records.CurrentSettings[0].StationState = c.a;
    window.Records.CurrentSettings[1].StationState = c.b;
  }
  window.StationChanged();
  EXPECT_EQ(rig.Lines(), c.lines);
}

const char* const kBusyWrongNumberA =
    "ТС-A: Формируется сигнал \"занято\", т.к. неправильно набран номер или истекло время "
    "ожидания набора первой цифры";
const char* const kBusyWrongNumberB =
    "ТС-B: Формируется сигнал \"занято\", т.к. неправильно набран номер или истекло время "
    "ожидания набора первой цифры";

INSTANTIATE_TEST_SUITE_P(
    Pairs, StationChangedTest,
    ::testing::Values(
        PairCase{2, 3, {"ТС-A: Трубка снята, формируется сигнал ответа станции"}},
        PairCase{3, 2, {"ТС-B: Трубка снята, формируется сигнал ответа станции"}},
        PairCase{2, 6, {kBusyWrongNumberA}}, PairCase{6, 2, {kBusyWrongNumberB}},
        PairCase{2,
                 4,
                 {"ТС-A: Номер набран верно, формируется сигнал контроля посылки вызова",
                  "ТС-B: Формируется сигнал вызова - звонок"}},
        PairCase{4,
                 2,
                 {"ТС-B: Номер набран верно, формируется сигнал контроля посылки вызова",
                  "ТС-A: Формируется сигнал вызова - звонок"}},
        PairCase{5, 5, {"ТС-2: Соединение абонентов установлено"}},
        PairCase{5, 6, {"ТС-A: Формируется сигнал \"занято\", т.к. визави \"положил трубку\""}},
        PairCase{6, 5, {"ТС-B: Формируется сигнал \"занято\", т.к. визави \"положил трубку\""}},
        PairCase{8, 8, {"ТС-2: Одновременно подняты трубки, формируется сигнал \"занято\""}},
        PairCase{1, 1, {"ТС-2: Коммутируемый канал в исходном состоянии"}}, PairCase{2, 7, {}},
        PairCase{7, 2, {}},
        PairCase{3, 7, {"ТС-2: Неопределенная ситуация (коды состояния каналов A = 3 , B = 7)"}},
        PairCase{7, 3, {"ТС-2: Неопределенная ситуация (коды состояния каналов A = 7 , B = 3)"}},
        PairCase{0, 0, {"ТС-2: Неопределенная ситуация (коды состояния каналов A = 0 , B = 0)"}},
        PairCase{6, 6, {"ТС-2: Неопределенная ситуация (коды состояния каналов A = 6 , B = 6)"}},
        PairCase{4, 4, {"ТС-2: Неопределенная ситуация (коды состояния каналов A = 4 , B = 4)"}}));

// ---------------------------------------------------------------------------------------------
// Calls through the running watchers: each event goes to the emulated module, the watchers take
// it in and the exchange answers; the test waits for each step's message before the next event.

struct CallStep {
  int channel;
  int16_t event;
  bool handled = true;  // the exchange acts on it, so one station-changed message follows
};

struct CallScenario {
  const char* name;
  std::vector<CallStep> steps;
  std::vector<std::string> lines;
  std::vector<int> statesA;  // station states commanded to A, in order
  std::vector<int> statesB;
  std::pair<int, int> finalStates;
};
void PrintTo(const CallScenario& c, std::ostream* os) { *os << c.name; }

class CallTest : public ::testing::TestWithParam<CallScenario> {};

TEST_P(CallTest, SetsTheStatesAndWritesTheirLinesStepByStep) {
  const CallScenario& c = GetParam();
  test::Rig rig{test::WatcherOptions()};
  ASSERT_TRUE(rig.Identified());
  rig.window->StartWatchers();
  for (size_t i = 0; i < c.steps.size(); ++i) {
    const CallStep& step = c.steps[i];
    emu::PeltaModule& module = rig.module[step.channel];
    ASSERT_TRUE(module.InjectStationEvent(step.event)) << "step " << i;
    if (step.handled) {
      ASSERT_EQ(rig.Serve(1), 1) << "step " << i;
    } else {
      ASSERT_TRUE(Eventually([&] { return module.HostQueued() == 0; })) << "step " << i;
    }
  }
  EXPECT_EQ(rig.Lines(), c.lines);
  EXPECT_EQ(rig.StationStates(0), c.statesA);
  EXPECT_EQ(rig.StationStates(1), c.statesB);
  EXPECT_EQ(rig.States(), c.finalStates);
  for (const auto& m : rig.module) {
    for (const emu::CommandRecord& command : m.Commands())
      EXPECT_EQ(command.status, emu::CommandStatus::Ok);
  }
  EXPECT_TRUE(rig.operatorServices.Messages().empty());
}

constexpr int kA = 0;
constexpr int kB = 1;

INSTANTIATE_TEST_SUITE_P(
    Scenarios, CallTest,
    ::testing::Values(
        CallScenario{
            "AnsweredCall",
            {{kA, kHandsetLifted},
             {kA, 2},
             {kA, 13},
             {kA, 10},
             {kB, kHandsetLifted},
             {kB, kHandsetPutDown},
             {kA, kHandsetPutDown}},
            {"ТС-A: Трубка снята, формируется сигнал ответа станции",
             "ТС-A: Номер набран верно, формируется сигнал контроля посылки вызова",
             "ТС-B: Формируется сигнал вызова - звонок", "ТС-2: Соединение абонентов установлено",
             "ТС-A: Формируется сигнал \"занято\", т.к. визави \"положил трубку\"",
             "ТС-2: Коммутируемый канал в исходном состоянии"},
            {2, 5, 5, 6, 1},
            {3, 7, 4, 5, 6, 1},
            {1, 1}},
        // B lifts while A is still dialling; after A puts down, A's handset is ignored, and B's
        // lift rings A at once (A has no number).
        CallScenario{"BothLifted",
                     {{kA, kHandsetLifted},
                      {kB, kHandsetLifted},
                      {kA, kHandsetPutDown},
                      {kA, kHandsetLifted, false},
                      {kB, kHandsetLifted}},
                     {"ТС-A: Трубка снята, формируется сигнал ответа станции",
                      "ТС-2: Одновременно подняты трубки, формируется сигнал \"занято\"",
                      "ТС-2: Неопределенная ситуация (коды состояния каналов A = 8 , B = 1)",
                      "ТС-B: Номер набран верно, формируется сигнал контроля посылки вызова",
                      "ТС-A: Формируется сигнал вызова - звонок"},
                     {2, 8, 4},
                     {3, 8, 1, 2},
                     {4, 2}}),
    [](const auto& info) { return info.param.name; });

// ---------------------------------------------------------------------------------------------
// A lost module.

bool SawEscapeZ(const emu::PeltaModule& module) {
  for (const emu::Receipt& receipt : module.Receipts()) {
    if (receipt.kind == emu::ReceiptKind::EscapeZ) return true;
  }
  return false;
}

bool SawCommand(const emu::PeltaModule& module, int code) {
  for (const emu::CommandRecord& command : module.Commands()) {
    if (command.code == code) return true;
  }
  return false;
}

class DeviceLostTest : public ::testing::TestWithParam<int> {
 protected:
  void SetUp() override {
    ASSERT_TRUE(rig.Identified());
    rig.window->StartWatchers();
  }
  std::string Com(int channel) const { return "COM" + std::to_string(channel + 1); }

  test::Rig rig{test::WatcherOptions()};
  const int lost = GetParam();
  const int other = 1 - lost;
};

TEST_P(DeviceLostTest, APulledCableClosesThatChannelAndTheOtherGoesOn) {
  rig.module[lost].UnplugCable();
  ASSERT_TRUE(rig.ui.PumpUntil([&] { return rig.protocol.Lines().size() >= 2; }));
  const std::string pelta = lost == kA ? "Pelta-A" : "Pelta-B";
  EXPECT_EQ(rig.Lines(),
            (std::vector<std::string>{Com(lost) + ": Отстыкован разъём RS-232-C от " + pelta,
                                      Com(lost) + ": Канал деинициализирован"}));
  TForm1& window = *rig.window;
  window.Link.Port[lost]->WaitFor();  // its watcher ended
  EXPECT_FALSE(window.Link.Port[lost]->IsOpen());
  EXPECT_EQ(window.Link.IsModulePresent(lost), 0);
  EXPECT_FALSE(SawEscapeZ(rig.module[lost]));

  // The other module still takes commands, and its watcher still reads it.
  EXPECT_NE(window.Commands.SetOutAttenuator(10.0f, other), 0);
  EXPECT_TRUE(SawCommand(rig.module[other], static_cast<int>(emu::CommandCode::OutAttenuator)));
  ASSERT_TRUE(rig.module[other].LiftHandset());
  EXPECT_TRUE(Eventually([&] { return rig.module[other].HostQueued() == 0; }));
  EXPECT_TRUE(window.Link.Port[other]->IsOpen());
  EXPECT_EQ(window.Link.IsModulePresent(other), 1);

  // With one module absent no event changes a state, and the other loss is still watched for.
  rig.module[other].UnplugCable();
  ASSERT_TRUE(rig.ui.PumpUntil([&] { return rig.protocol.Lines().size() >= 4; }));
  EXPECT_EQ(rig.Lines(2)[1], Com(other) + ": Канал деинициализирован");
  EXPECT_TRUE(rig.exitCodes.empty());
}

TEST_P(DeviceLostTest, ThePowerOffClosesBothChannelsAndEndsTheProgram) {
  rig.module[lost].FailPower();
  ASSERT_TRUE(rig.ui.PumpUntil([&] { return !rig.exitCodes.empty(); }));
  EXPECT_EQ(rig.Lines(),
            (std::vector<std::string>{lost == kA ? "Авария: Выключено питание имитатора"
                                                 : "Авария: выключено питание имитатора",
                                      Com(lost) + ": Канал деинициализирован",
                                      Com(other) + ": Канал деинициализирован",
                                      "Завершение работы программы Mirel"}));
  EXPECT_EQ(rig.exitCodes, std::vector<int>{kExitPowerFailure});
  // The lost module's DSR is off: no escape sequence; the other one's lines are on.
  EXPECT_FALSE(SawEscapeZ(rig.module[lost]));
  EXPECT_TRUE(SawEscapeZ(rig.module[other]));
  for (int channel : {lost, other}) {
    SIM& port = *rig.window->Link.Port[channel];
    port.WaitFor();  // both watchers ended
    EXPECT_FALSE(port.IsOpen());
    EXPECT_EQ(rig.window->Link.IsModulePresent(channel), 0);
    // Both were closed as absent, so the shut-down sent neither of them its command.
    EXPECT_FALSE(SawCommand(rig.module[channel], static_cast<int>(emu::CommandCode::Shutdown)));
  }
  // The program has ended: a message still arriving changes nothing.
  rig.window->StationChanged();
  rig.window->DeviceLost(other + 1);
  EXPECT_EQ(rig.protocol.Lines().size(), 4u);
}

INSTANTIATE_TEST_SUITE_P(Channels, DeviceLostTest, ::testing::Values(kA, kB),
                         [](const auto& info) { return info.param == kA ? "A" : "B"; });

// The simulator's power fails under both modules: both watchers report, the first report closes
// everything and ends the program, the second is not handled.
TEST(PowerOffTest, OfBothModulesIsReportedOnce) {
  test::Rig rig{test::WatcherOptions()};
  ASSERT_TRUE(rig.Identified());
  rig.window->StartWatchers();
  rig.module[kA].FailPower();
  rig.module[kB].FailPower();
  ASSERT_TRUE(rig.ui.PumpUntil([&] { return !rig.exitCodes.empty(); }));
  for (auto& port : rig.window->Link.Port) port->WaitFor();
  rig.ui.Pump();

  const std::vector<std::string> lines = rig.Lines();
  ASSERT_EQ(lines.size(), 4u);
  const bool aFirst = lines[0] == "Авария: Выключено питание имитатора";
  EXPECT_EQ(lines[0],
            aFirst ? "Авария: Выключено питание имитатора" : "Авария: выключено питание имитатора");
  EXPECT_EQ(lines[1], aFirst ? "COM1: Канал деинициализирован" : "COM2: Канал деинициализирован");
  EXPECT_EQ(lines[2], aFirst ? "COM2: Канал деинициализирован" : "COM1: Канал деинициализирован");
  EXPECT_EQ(lines[3], "Завершение работы программы Mirel");
  EXPECT_EQ(rig.exitCodes, std::vector<int>{kExitPowerFailure});
  for (const auto& module : rig.module) EXPECT_FALSE(SawEscapeZ(module));
}

// A module that is cut off in the middle of a whole-configuration apply, as its channel's first
// group is reported: the protocol lines of the apply from there on, and the clock's time of the
// apply and of the cut. The test's thread skips its waits on the clock, so a ready wait that
// runs to its end adds a whole second there and none in wall time.
struct CutApply {
  std::vector<std::string> lines;
  uint32_t applyMs = 0;
  uint32_t cutTicks = 0;
};

CutApply ApplyAndCut(test::Rig& rig, const std::function<void(emu::PeltaModule&)>& cut) {
  CutApply result;
  const size_t from = rig.protocol.Lines().size();
  bool done = false;
  rig.protocol.SetLineListener([&](const std::string& line) {
    if (done || line.find("-A: ") == std::string::npos) return;
    done = true;
    result.cutTicks = rig.clock.Ticks();
    cut(rig.module[kA]);
  });
  const uint32_t start = rig.clock.Ticks();
  rig.window->ApplyConfigurationFile(ReadIniFile(kConfigurationFile));
  result.applyMs = rig.clock.Ticks() - start;
  rig.protocol.SetLineListener({});
  result.lines = rig.Lines(from);
  return result;
}

// A pulled cable makes the module's remaining commands fail at once, with the same lines as a
// module that stopped answering, whose commands each wait their second; the loss is reported
// once the apply has returned, within a second of the cut.
TEST(CutDuringApplyTest, FailsTheLostModulesCommandsAtOnceAndReportsTheLoss) {
  test::Rig hung{test::WatcherOptions(test::RigStart::kWindowStartedUp)};
  test::Rig pulled{test::WatcherOptions(test::RigStart::kWindowStartedUp)};
  ASSERT_TRUE(hung.Identified() && pulled.Identified());
  const CutApply silent =
      ApplyAndCut(hung, [](emu::PeltaModule& module) { module.SetReadyAnswers(false); });
  const CutApply lost = ApplyAndCut(pulled, [](emu::PeltaModule& module) { module.UnplugCable(); });

  EXPECT_GE(silent.applyMs, 3 * kReadyTimeoutMs);
  EXPECT_LT(lost.applyMs, kReadyTimeoutMs);
  EXPECT_EQ(lost.lines, silent.lines);
  const size_t end = pulled.protocol.Lines().size();
  ASSERT_TRUE(pulled.ui.PumpUntil([&] { return pulled.Lines(end).size() >= 2; }));
  EXPECT_EQ(pulled.Lines(end),
            (std::vector<std::string>{"COM1: Отстыкован разъём RS-232-C от Pelta-A",
                                      "COM1: Канал деинициализирован"}));
  EXPECT_LT(pulled.clock.Ticks() - lost.cutTicks, 1000u);
}

// ---------------------------------------------------------------------------------------------
// The watchers and the program's start-up.

TEST(StartedProgramTest, WatchesFromTheEndOfTheFirstPaintOn) {
  test::Rig rig(test::WatcherOptions(test::RigStart::kWindowStartedUp));
  ASSERT_TRUE(rig.Identified());
  const size_t started = rig.protocol.Lines().size();
  ASSERT_TRUE(rig.module[kA].LiftHandset());
  ASSERT_EQ(rig.Serve(1), 1);
  EXPECT_EQ(rig.Lines(started),
            std::vector<std::string>{"ТС-A: Трубка снята, формируется сигнал ответа станции"});
  EXPECT_EQ(rig.StationStates(0), std::vector<int>{2});
  EXPECT_EQ(rig.StationStates(1), std::vector<int>{3});
}

TEST(StartedProgramTest, ALossReportedBeforeTheFirstPaintIsIgnored) {
  test::TempDir folder;
  test::Rig rig{test::WatcherOptions()};
  test::WriteFileBytes(kConfigurationFile, test::WorkingConfiguration());
  rig.window->FormCreate();
  rig.module[kA].UnplugCable();
  rig.window->DeviceLost(1);
  EXPECT_TRUE(rig.Lines().empty());
  EXPECT_EQ(rig.window->Link.IsModulePresent(0), 1);
  EXPECT_TRUE(rig.window->Link.Port[0]->IsOpen());
}

// ---------------------------------------------------------------------------------------------
// The window destroyed while a watcher waits in the station-changed hand-over or is inside a poll
// whose command waits for a module that never signals ready: the destructor neither hangs nor
// leaves a message that reaches the freed window.

class DestroyWhileBusyTest : public ::testing::TestWithParam<bool> {};

TEST_P(DestroyWhileBusyTest, EndsWithoutTheUserInterfaceThread) {
  const bool insidePoll = GetParam();
  test::Rig rig{test::WatcherOptions()};
  ASSERT_TRUE(rig.Identified());
  // B takes the command of A's lift on the ready signal it gave before, then never signals again.
  if (insidePoll) rig.module[kB].SetReadyAnswers(false);
  rig.window->StartWatchers();
  ASSERT_TRUE(rig.module[kA].LiftHandset());
  ASSERT_TRUE(Eventually([&] { return rig.States() == std::pair<int, int>{2, 3}; }));
  if (insidePoll) {
    ASSERT_EQ(rig.Serve(1), 1);
    ASSERT_TRUE(rig.module[kA].DialDigit(2));  // B's tone stops: a command that gets no answer
    ASSERT_TRUE(Eventually([&] { return rig.module[kA].HostQueued() == 0; }));
  }
  const size_t lines = rig.protocol.Lines().size();
  rig.window.reset();
  rig.ui.Pump();
  EXPECT_EQ(rig.protocol.Lines().size(), lines);
}

INSTANTIATE_TEST_SUITE_P(Busy, DestroyWhileBusyTest, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "InsidePoll" : "InHandOver"; });

}  // namespace
}  // namespace mirel
