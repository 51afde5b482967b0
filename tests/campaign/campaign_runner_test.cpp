#include "campaign/campaign_runner.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "campaign_host.h"

namespace mirel::campaign {
namespace {

using test::CampaignHostDouble;
using test::CampaignOf;

std::vector<int64_t> Starts(const CampaignReport& report) {
  std::vector<int64_t> starts;
  for (const StepRecord& record : report.steps) starts.push_back(record.startedMs);
  return starts;
}

std::vector<StepResult> Results(const CampaignReport& report) {
  std::vector<StepResult> results;
  for (const StepRecord& record : report.steps) results.push_back(record.result);
  return results;
}

// Executed lines with their times since start.
std::vector<std::pair<uint32_t, std::string>> Executed(const CampaignHostDouble& host,
                                                       uint32_t start) {
  std::vector<std::pair<uint32_t, std::string>> executed;
  for (const auto& command : host.executed) {
    executed.emplace_back(command.ticks - start, command.line);
  }
  return executed;
}

class CampaignScheduleTest : public testing::TestWithParam<uint32_t> {};

TEST_P(CampaignScheduleTest, StartsEachStepAtTheSumOfTheDwellsBeforeIt) {
  const uint32_t start = GetParam();
  CampaignHostDouble host(start);
  host.defaultCostMs = 30;
  ASSERT_TRUE(host.runner.Load(CampaignOf("A\nWAIT 0.1\nB\nC\nWAIT 0.2\nWAIT 0.05\nD")));
  ASSERT_TRUE(host.runner.Start());
  host.clock.Advance(40);  // an early timer changes nothing
  host.runner.TimerFired();
  EXPECT_EQ(host.executed.size(), 1u);

  host.RunUntil(start + 200);
  const Progress progress = host.runner.CurrentProgress();
  EXPECT_EQ(progress.step, 2u);
  EXPECT_EQ(progress.total, 4u);
  EXPECT_EQ(progress.leftMs, 150);

  host.RunToEnd();
  EXPECT_EQ(host.runner.State(), CampaignState::kFinished);
  EXPECT_EQ(Executed(host, start), (std::vector<std::pair<uint32_t, std::string>>{
                                       {0, "A"}, {100, "B"}, {130, "C"}, {350, "D"}}));
  const CampaignReport& report = host.runner.Report();
  EXPECT_EQ(Starts(report), (std::vector<int64_t>{0, 100, 300, 350}));
  for (const StepRecord& record : report.steps) {
    EXPECT_EQ(record.scheduledMs, record.startedMs) << "step " << record.number;
    EXPECT_EQ(record.result, StepResult::kOk) << "step " << record.number;
  }
  EXPECT_EQ(report.steps[1].appliedMs, 160);
  EXPECT_EQ(report.steps[1].endedMs, 300);
  EXPECT_EQ(report.endedMs, 380);
  EXPECT_EQ(host.runner.NextWakeTime(), std::nullopt);
}

// The clock's ticks wrap at 2^32 during the run.
INSTANTIATE_TEST_SUITE_P(Ticks, CampaignScheduleTest, testing::Values(0u, 0xFFFFFF00u));

TEST(CampaignRunnerTest, LateStepDelaysOnlyTheNextStart) {
  CampaignHostDouble host;
  host.defaultCostMs = 10;
  host.costMs = {{"B", 150}, {"E", 40}};
  ASSERT_TRUE(host.runner.Load(
      CampaignOf("A\nWAIT 0.1\nB\nWAIT 0.1\nC\nWAIT 0.1\nD\nWAIT 0.1\nE\nWAIT 0\nF")));
  ASSERT_TRUE(host.runner.Start());
  host.RunToEnd();

  const CampaignReport& report = host.runner.Report();
  EXPECT_EQ(Starts(report), (std::vector<int64_t>{0, 100, 250, 300, 400, 440}));
  EXPECT_EQ(Results(report),
            (std::vector<StepResult>{StepResult::kOk, StepResult::kLate, StepResult::kOk,
                                     StepResult::kOk, StepResult::kOk, StepResult::kOk}));
  EXPECT_EQ(report.steps[1].detail, "late by 50 ms");
  EXPECT_EQ(report.steps[2].scheduledMs, 200);
  const std::vector<std::string>& lines = report.steps[1].protocolLines;
  EXPECT_NE(std::find(lines.begin(), lines.end(),
                      "Сценарий: шаг 2 из 6 запаздывает на 50 мс: команды шага не уложились в "
                      "выдержку"),
            lines.end());
  EXPECT_EQ(host.protocol.back(),
            "Сценарий: завершён, выполнено шагов: 6, из них с запаздыванием: 1");
}

TEST(CampaignRunnerTest, WritesEveryStepToTheProtocolAndEachLineIntoItsStep) {
  CampaignHostDouble host;
  host.defaultCostMs = 5;
  Campaign campaign = CampaignOf(
      "MODE VF4\nSWEEP CHAN1:IMP:ATT 0 10 10\nCHAN1:IMP:APPL\n"
      "WAIT 1.5\nEND");
  campaign.fileName = "sweep.txt";
  ASSERT_TRUE(host.runner.Load(std::move(campaign)));
  host.Write("a line of before the run");
  ASSERT_TRUE(host.runner.Start());
  host.RunToEnd();

  const std::vector<std::string> first = {
      "Сценарий: запуск «sweep.txt», шагов: 2, длительность 3 с",
      "Сценарий: шаг 1 из 2 (CHAN1:IMP:ATT 0), выдержка 1.5 с",
      "module: MODE VF4",
      "module: CHAN1:IMP:ATT 0",
      "module: CHAN1:IMP:APPL",
  };
  const std::vector<std::string> second = {
      "Сценарий: шаг 2 из 2 (CHAN1:IMP:ATT 10), выдержка 1.5 с",
      "module: CHAN1:IMP:ATT 10",
      "module: CHAN1:IMP:APPL",
      "Сценарий: завершён, выполнено шагов: 2, из них с запаздыванием: 0",
  };
  const CampaignReport& report = host.runner.Report();
  ASSERT_EQ(report.steps.size(), 2u);
  EXPECT_EQ(report.steps[0].protocolLines, first);
  EXPECT_EQ(report.steps[1].protocolLines, second);
  EXPECT_EQ(host.protocol.size(), 1 + first.size() + second.size());
  EXPECT_EQ(host.states,
            (std::vector<CampaignState>{CampaignState::kLoaded, CampaignState::kRunning,
                                        CampaignState::kFinished}));
}

TEST(CampaignRunnerTest, PauseInADwellKeepsTheRestAndShiftsTheSchedule) {
  CampaignHostDouble host;
  ASSERT_TRUE(host.runner.Load(CampaignOf("A\nWAIT 1\nB\nWAIT 1")));
  ASSERT_TRUE(host.runner.Start());
  host.RunUntil(400);
  EXPECT_FALSE(host.runner.Continue());
  ASSERT_TRUE(host.runner.Pause());
  EXPECT_EQ(host.runner.State(), CampaignState::kPaused);
  EXPECT_FALSE(host.runner.Pause());
  EXPECT_EQ(host.runner.NextWakeTime(), std::nullopt);
  host.RunUntil(5400);
  EXPECT_EQ(host.runner.CurrentProgress().leftMs, 1600);
  ASSERT_TRUE(host.runner.Continue());
  host.RunToEnd();

  EXPECT_EQ(host.runner.State(), CampaignState::kFinished);
  const CampaignReport& report = host.runner.Report();
  EXPECT_EQ(Starts(report), (std::vector<int64_t>{0, 6000}));
  EXPECT_EQ(report.steps[1].scheduledMs, 6000);
  EXPECT_EQ(report.endedMs, 7000);
  const std::vector<std::string>& lines = report.steps[0].protocolLines;
  EXPECT_EQ(
      std::vector<std::string>(lines.end() - 2, lines.end()),
      (std::vector<std::string>{"Сценарий: пауза на шаге 1 из 2, до конца шага 0.6 с",
                                "Сценарий: продолжение на шаге 1 из 2, до конца шага 0.6 с"}));
}

TEST(CampaignRunnerTest, StopInADwellLeavesTheLastAppliedStep) {
  CampaignHostDouble host;
  ASSERT_TRUE(host.runner.Load(CampaignOf("A\nWAIT 1\nB\nWAIT 1\nC")));
  ASSERT_TRUE(host.runner.Start());
  host.RunUntil(1500);
  ASSERT_TRUE(host.runner.Stop());

  EXPECT_EQ(host.runner.State(), CampaignState::kStopped);
  EXPECT_FALSE(host.runner.Stop());
  EXPECT_EQ(host.runner.NextWakeTime(), std::nullopt);
  host.RunUntil(5000);
  EXPECT_EQ(host.executed.size(), 2u);
  const CampaignReport& report = host.runner.Report();
  ASSERT_EQ(report.steps.size(), 2u);
  EXPECT_EQ(Results(report), (std::vector<StepResult>{StepResult::kOk, StepResult::kStopped}));
  EXPECT_EQ(report.steps[1].endedMs, 1500);
  EXPECT_EQ(report.state, CampaignState::kStopped);
  EXPECT_EQ(host.protocol.back(), "Сценарий: остановлен на шаге 2 из 3, в силе установки шага 2");
}

// Held results: the test gives each command's result, so requests come while a step applies.
class CampaignApplyingTest : public testing::Test {
 protected:
  void SetUp() override {
    host_.holdResults = true;
    ASSERT_TRUE(host_.runner.Load(CampaignOf("A\nB\nWAIT 1\nC\nWAIT 1")));
    ASSERT_TRUE(host_.runner.Start());
    ASSERT_TRUE(host_.runner.Applying());
  }

  // Gives the results of the first step's two commands; the host hears of the step's end.
  void ApplyFirstStep() {
    host_.Complete();
    EXPECT_EQ(host_.runner.State(), CampaignState::kRunning);
    bool told = false;
    host_.afterChange = [this, &told] { told = told || !host_.runner.Applying(); };
    host_.Complete();
    host_.afterChange = nullptr;
    EXPECT_FALSE(host_.runner.Applying());
    EXPECT_TRUE(told);
  }

  CampaignHostDouble host_;
};

TEST_F(CampaignApplyingTest, PauseTakesEffectOnceTheStepIsApplied) {
  ASSERT_TRUE(host_.runner.Pause());
  EXPECT_EQ(host_.runner.NextWakeTime(), std::nullopt);  // waiting for the result
  ApplyFirstStep();
  EXPECT_EQ(host_.runner.State(), CampaignState::kPaused);
  ASSERT_TRUE(host_.runner.Stop());
  EXPECT_EQ(host_.runner.State(), CampaignState::kStopped);
  EXPECT_EQ(host_.executed.size(), 2u);
  EXPECT_EQ(host_.protocol.back(), "Сценарий: остановлен на шаге 1 из 2, в силе установки шага 1");
}

TEST_F(CampaignApplyingTest, ContinueCancelsAPauseNotYetInEffect) {
  ASSERT_TRUE(host_.runner.Pause());
  ASSERT_TRUE(host_.runner.Continue());
  ApplyFirstStep();
  EXPECT_EQ(host_.runner.State(), CampaignState::kRunning);
  EXPECT_NE(host_.runner.NextWakeTime(), std::nullopt);
}

TEST_F(CampaignApplyingTest, StopTakesEffectOnceTheStepIsApplied) {
  ASSERT_TRUE(host_.runner.Stop());
  ApplyFirstStep();
  EXPECT_EQ(host_.runner.State(), CampaignState::kStopped);
  host_.runner.CommandDone(CommandResult{});  // no command in flight: ignored
  EXPECT_EQ(host_.executed.size(), 2u);
  const StepRecord& record = host_.runner.Report().steps.at(0);
  EXPECT_EQ(record.result, StepResult::kStopped);
  EXPECT_TRUE(record.appliedMs.has_value());
}

TEST(CampaignRunnerTest, RequestsFromInsideTheHostAreTakenInOrder) {
  CampaignHostDouble host;
  host.beforeResult = [&host](const std::string& line) {
    if (line == "A") host.runner.Stop();
  };
  ASSERT_TRUE(host.runner.Load(CampaignOf("A\nB\nWAIT 1\nC")));
  ASSERT_TRUE(host.runner.Start());
  EXPECT_EQ(host.runner.State(), CampaignState::kStopped);
  EXPECT_EQ(host.executed.size(), 2u);

  // A new run started from the notice that the last one ended.
  host.beforeResult = nullptr;
  int runs = 0;
  host.afterChange = [&host, &runs] {
    if (host.runner.State() == CampaignState::kFinished && runs++ == 0) host.runner.Start();
  };
  ASSERT_TRUE(host.runner.Start());
  host.RunToEnd();
  EXPECT_EQ(runs, 2);
  EXPECT_EQ(host.executed.size(), 8u);
  EXPECT_EQ(host.runner.State(), CampaignState::kFinished);
}

TEST(CampaignRunnerTest, FailedCommandEndsTheRun) {
  CampaignHostDouble host;
  host.failures["B"] = CommandResult{.ok = false, .code = -200, .text = "Execution error;АВАРИЯ!"};
  ASSERT_TRUE(host.runner.Load(CampaignOf("A\nB\nC\nWAIT 1\nD")));
  ASSERT_TRUE(host.runner.Start());
  host.RunToEnd();

  EXPECT_EQ(host.runner.State(), CampaignState::kFailed);
  EXPECT_EQ(host.executed.size(), 2u);
  const CampaignReport& report = host.runner.Report();
  ASSERT_EQ(report.steps.size(), 1u);
  EXPECT_EQ(report.steps[0].result, StepResult::kFailed);
  EXPECT_EQ(report.steps[0].detail, "line 2: B: -200, Execution error;АВАРИЯ!");
  EXPECT_FALSE(report.steps[0].appliedMs.has_value());
  EXPECT_EQ(host.protocol.back(),
            "Сценарий: прерван на шаге 1 из 2: строка 2 «B»: ошибка -200, Execution error;АВАРИЯ!");
  EXPECT_FALSE(host.runner.Stop());
}

TEST(CampaignRunnerTest, RecordsTheOperatorsChangeInItsStep) {
  CampaignHostDouble host;
  EXPECT_FALSE(host.runner.RecordOperatorChange("before"));
  ASSERT_TRUE(host.runner.Load(CampaignOf("A\nWAIT 1\nB\nWAIT 1")));
  ASSERT_TRUE(host.runner.Start());
  host.RunUntil(300);
  ASSERT_TRUE(host.runner.RecordOperatorChange("ТЧ канала A: затухание 12 дБ"));
  host.RunToEnd();
  EXPECT_FALSE(host.runner.RecordOperatorChange("after"));

  const StepRecord& record = host.runner.Report().steps.at(0);
  ASSERT_EQ(record.operatorChanges.size(), 1u);
  EXPECT_EQ(record.operatorChanges[0].atMs, 300);
  EXPECT_EQ(record.operatorChanges[0].text, "ТЧ канала A: затухание 12 дБ");
  EXPECT_EQ(record.protocolLines.back(),
            "Сценарий: изменение оператором на шаге 1 из 2: ТЧ канала A: затухание 12 дБ");
  EXPECT_TRUE(host.runner.Report().steps.at(1).operatorChanges.empty());
}

TEST(CampaignRunnerTest, LoadsAndStartsOnlyWhereThatApplies) {
  CampaignHostDouble host;
  EXPECT_FALSE(host.runner.Start());
  EXPECT_FALSE(host.runner.Pause());
  EXPECT_FALSE(host.runner.Load(Campaign{}));
  EXPECT_EQ(host.runner.State(), CampaignState::kIdle);
  ASSERT_TRUE(host.runner.Load(CampaignOf("A\nWAIT 2\nB\nWAIT 0.5")));
  EXPECT_EQ(host.runner.CurrentProgress().leftMs, 2500);
  ASSERT_TRUE(host.runner.Start());
  EXPECT_FALSE(host.runner.Start());
  EXPECT_FALSE(host.runner.Load(CampaignOf("C\nWAIT 1")));
  host.RunToEnd();

  ASSERT_TRUE(host.runner.Start());  // the same campaign again, with a report of its own
  EXPECT_EQ(host.runner.Report().steps.size(), 1u);
  EXPECT_EQ(host.runner.Report().steps[0].startedMs, 0);
  host.RunToEnd();
  EXPECT_EQ(host.runner.State(), CampaignState::kFinished);
  EXPECT_EQ(host.executed.size(), 4u);
}

}  // namespace
}  // namespace mirel::campaign
