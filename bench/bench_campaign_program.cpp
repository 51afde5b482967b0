// The program's campaign on the Qt event loop, as the program runs it: its lines as posted calls
// through a remote session of the command table, its steps on the precise Qt timer, the main
// window's core against two emulated modules (unpaced) on the real clock.
//
// BM_ProgramDriftSettingsOnly: 1000 steps of 10 to 20 ms dwell, each one line that collects a
//   setting ("CHAN1:IMP:ATT <n>"): the host's own cost and the timer's precision.
// BM_ProgramDriftModules: 100 steps of 100 to 200 ms dwell, each the setting and its apply
//   ("CHAN1:IMP:ATT <n>;:CHAN1:IMP:APPL"): ten module commands a step with their ready waits.
//
// Counters, over the steps: drift_max_ms and drift_mean_ms, |started - scheduled| of the report;
// apply_max_ms, the longest a step's lines took; late_steps.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QEventLoop>
#include <algorithm>
#include <cstdlib>
#include <random>
#include <string>

#include "gui/qt_ui_dispatcher.h"
#include "gui/qt_ui_timer.h"
#include "mainwindow/tform1.h"
#include "platform/ini_file.h"
#include "platform/ui_activity.h"
#include "remote/device_status.h"
#include "remote/program_campaign.h"
#include "support/rig.h"
#include "support/temp_dir.h"

namespace mirel {
namespace {

std::string DriftCampaign(int steps, int minimumMs, int maximumMs, const std::string& apply) {
  std::mt19937 random(20261231);
  std::uniform_int_distribution<int> dwell(minimumMs, maximumMs);
  // A first step of a second, which the drift leaves out: the mode and the event loop's start.
  std::string text = "MODE VF4\nWAIT 1\n";
  for (int step = 0; step < steps; ++step) {
    text += "CHAN1:IMP:ATT " + std::to_string(step % 60) + apply + "\nWAIT " +
            std::to_string(dwell(random) / 1000.0) + "\n";
  }
  return text;
}

void RunDrift(benchmark::State& state, const std::string& text) {
  UiActivity activity;
  QtUiDispatcher ui(activity);
  test::Rig rig({.clock = test::RigClock::kSteady,
                 .moduleA = true,
                 .moduleB = true,
                 .folder = test::RigFolder::kConfiguration,
                 .mode = "VF4",
                 .dispatcher = &ui,
                 .activity = &activity,
                 .start = test::RigStart::kWindowIdentified});
  rig.window->CreateDialogs();
  if (!rig.Identified() ||
      !rig.window->ApplyConfigurationFile(ReadIniFile(kConfigurationFile)).IsDone()) {
    state.SkipWithError("the emulated modules were not identified");
    return;
  }
  remote::DeviceStatus device;
  QtUiTimer timer;
  remote::ProgramCampaign campaign(
      {.window = *rig.window, .device = device, .timer = timer, .mayRunCommand = [&activity] {
         return !activity.Busy();
       }});
  test::WriteFileBytes("drift.txt", text);
  for (auto _ : state) {
    if (campaign.Load("drift.txt").result != remote::ProgramCampaign::LoadResult::kLoaded ||
        !campaign.Runner().Start()) {
      state.SkipWithError("the campaign did not start");
      return;
    }
    while (campaign.UnderWay()) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
  }
  const campaign::CampaignReport& report = campaign.Runner().Report();
  double driftMax = 0;
  double driftSum = 0;
  double applyMax = 0;
  int late = 0;
  for (size_t i = 1; i < report.steps.size(); ++i) {
    const campaign::StepRecord& step = report.steps[i];
    const auto drift = static_cast<double>(std::abs(step.startedMs - step.scheduledMs));
    driftMax = std::max(driftMax, drift);
    driftSum += drift;
    applyMax = std::max(applyMax, static_cast<double>(step.appliedMs.value_or(0) - step.startedMs));
    late += step.result == campaign::StepResult::kLate ? 1 : 0;
  }
  state.counters["drift_max_ms"] = driftMax;
  state.counters["drift_mean_ms"] = driftSum / static_cast<double>(report.steps.size() - 1);
  state.counters["apply_max_ms"] = applyMax;
  state.counters["late_steps"] = late;
}

void BM_ProgramDriftSettingsOnly(benchmark::State& state) {
  RunDrift(state, DriftCampaign(1000, 10, 20, ""));
}
BENCHMARK(BM_ProgramDriftSettingsOnly)->Iterations(1)->UseRealTime()->Unit(benchmark::kSecond);

void BM_ProgramDriftModules(benchmark::State& state) {
  RunDrift(state, DriftCampaign(100, 100, 200, ";:CHAN1:IMP:APPL"));
}
BENCHMARK(BM_ProgramDriftModules)->Iterations(1)->UseRealTime()->Unit(benchmark::kSecond);

}  // namespace
}  // namespace mirel

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
