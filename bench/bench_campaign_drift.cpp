// The campaign runner's schedule on the real clock: 1000 steps of 10 to 20 ms dwell, two command
// lines a step that take 0 to 4 ms each, driven by an event loop that sleeps until the runner's
// NextWakeTime().
//
// BM_DriftCommandsInline: each command runs inside Execute and reports its result at once.
// BM_DriftCommandsQueued: Execute queues the command; the loop runs it and delivers CommandDone,
// as a program that keeps its user interface live between commands does.
//
// Counters, over the steps: drift_max_ms and drift_mean_ms, |started - scheduled| on the run's
// own millisecond record; wall_drift_max_ms and wall_drift_mean_ms, the same on the wall clock to
// the microsecond, each step's start taken from its first command and compared with the first
// step's start plus the dwells before it; late_steps (0 expected: no step's commands outlast its
// dwell).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <deque>
#include <functional>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "campaign/campaign_reader.h"
#include "campaign/campaign_runner.h"
#include "platform/clock.h"

namespace mirel::campaign {
namespace {

using Steady = std::chrono::steady_clock;

constexpr int kSteps = 1000;

Campaign DriftCampaign(std::mt19937& random) {
  std::uniform_int_distribution<int> dwell(10, 20);
  std::string text;
  for (int step = 0; step < kSteps; ++step) {
    text += "CHAN1:IMP:ATT " + std::to_string(step % 60) + "\nCHAN1:IMP:APPL\nWAIT 0.0" +
            std::to_string(dwell(random)) + "\n";
  }
  return ReadCampaign(text, [](std::string_view) { return std::nullopt; }).campaign;
}

// Commands that sleep 0 to 4 ms; the event loop that drives the runner.
class LoopHost final : public CampaignHost {
 public:
  LoopHost(bool queued, unsigned seed) : queued_(queued), random_(seed) {}

  void Execute(const std::string& line) override {
    if (line.rfind("CHAN1:IMP:ATT", 0) == 0) firstCommands.push_back(Steady::now());
    if (!queued_) return RunCommand();
    posted_.emplace_back([this] { RunCommand(); });
  }
  void WriteProtocol(const std::string&) override {}
  std::vector<std::string> TakeProtocolLines() override { return {}; }
  void Changed() override {}

  // Until the run ends: posted work first, else sleep until the runner's wake time.
  void Run() {
    while (runner.State() == CampaignState::kRunning) {
      if (!posted_.empty()) {
        const std::function<void()> work = std::move(posted_.front());
        posted_.pop_front();
        work();
      } else if (const std::optional<uint32_t> wake = runner.NextWakeTime()) {
        const auto now = Steady::now();
        const auto left = static_cast<int32_t>(*wake - clock.Ticks());
        // Ticks are whole steady milliseconds: sleep to the start of the wake's millisecond.
        const auto floor = std::chrono::floor<std::chrono::milliseconds>(now);
        if (left > 0) std::this_thread::sleep_until(floor + std::chrono::milliseconds(left));
        runner.TimerFired();
      }
    }
  }

  SteadyClock clock;
  CampaignRunner runner{clock, *this};
  std::vector<Steady::time_point> firstCommands;

 private:
  void RunCommand() {
    std::this_thread::sleep_for(std::chrono::microseconds(cost_(random_)));
    runner.CommandDone(CommandResult{});
  }

  bool queued_;
  std::mt19937 random_;
  std::uniform_int_distribution<int> cost_{0, 4000};
  std::deque<std::function<void()>> posted_;
};

void RunDrift(benchmark::State& state, bool queued) {
  std::mt19937 random(20261231);
  LoopHost host(queued, 7);
  std::vector<int64_t> dwells;
  for (auto _ : state) {
    Campaign campaign = DriftCampaign(random);
    for (const Step& step : campaign.steps) dwells.push_back(step.dwellMs);
    if (!host.runner.Load(std::move(campaign)) || !host.runner.Start()) {
      state.SkipWithError("the campaign did not start");
      return;
    }
    host.Run();
  }
  const CampaignReport& report = host.runner.Report();
  if (report.steps.size() != kSteps || host.firstCommands.size() != kSteps) {
    state.SkipWithError("the campaign did not run whole");
    return;
  }
  double recordMax = 0;
  double recordSum = 0;
  double wallMax = 0;
  double wallSum = 0;
  int late = 0;
  int64_t scheduled = 0;
  for (size_t i = 0; i < report.steps.size(); ++i) {
    const StepRecord& step = report.steps[i];
    const auto recordDrift = static_cast<double>(std::abs(step.startedMs - step.scheduledMs));
    recordMax = std::max(recordMax, recordDrift);
    recordSum += recordDrift;
    const double actual =
        std::chrono::duration<double, std::milli>(host.firstCommands[i] - host.firstCommands[0])
            .count();
    const double wallDrift = std::abs(actual - static_cast<double>(scheduled));
    wallMax = std::max(wallMax, wallDrift);
    wallSum += wallDrift;
    scheduled += dwells[i];
    late += step.result == StepResult::kLate ? 1 : 0;
  }
  state.counters["drift_max_ms"] = recordMax;
  state.counters["drift_mean_ms"] = recordSum / kSteps;
  state.counters["wall_drift_max_ms"] = wallMax;
  state.counters["wall_drift_mean_ms"] = wallSum / kSteps;
  state.counters["late_steps"] = late;
}

void BM_DriftCommandsInline(benchmark::State& state) { RunDrift(state, false); }
BENCHMARK(BM_DriftCommandsInline)->Iterations(1)->UseRealTime()->Unit(benchmark::kSecond);

void BM_DriftCommandsQueued(benchmark::State& state) { RunDrift(state, true); }
BENCHMARK(BM_DriftCommandsQueued)->Iterations(1)->UseRealTime()->Unit(benchmark::kSecond);

}  // namespace
}  // namespace mirel::campaign

BENCHMARK_MAIN();
