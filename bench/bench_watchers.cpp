// The watcher threads of two emulated modules on the real clock.
//
// BM_IdleWatchers: both watchers running with nothing to report. Counter cpu_per_wall_percent:
// processor time of the process over wall time (target: well under 1 % of one core).
//
// BM_EventToStationState: a handset event (lifted, then put down, in turn) injected at module A;
// the time until the station-state frame it causes reaches the module, on the clock's millisecond
// ticks. Counters median_ms and worst_ms over the events of the run. The poll takes in a whole
// frame per channel and pass, so an event waits for the next pass of either watcher.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <thread>
#include <vector>

#include "cpu_time.h"
#include "link/exchange.h"
#include "support/rig.h"

namespace mirel {
namespace {

using bench::ProcessCpuSeconds;
using bench::WallSeconds;

void BM_IdleWatchers(benchmark::State& state) {
  test::Rig rig{test::WatcherOptions()};
  if (!rig.Identified()) {
    state.SkipWithError("the modules were not identified");
    return;
  }
  rig.window->StartWatchers();
  double cpu = 0;
  double wall = 0;
  for (auto _ : state) {
    const double cpuStart = ProcessCpuSeconds();
    const double wallStart = WallSeconds();
    std::this_thread::sleep_for(std::chrono::seconds(1));
    cpu += ProcessCpuSeconds() - cpuStart;
    wall += WallSeconds() - wallStart;
  }
  state.counters["cpu_per_wall_percent"] = 100.0 * cpu / wall;
}
BENCHMARK(BM_IdleWatchers)->Iterations(5)->UseRealTime()->Unit(benchmark::kMillisecond);

void BM_EventToStationState(benchmark::State& state) {
  test::Rig rig{test::WatcherOptions()};
  if (!rig.Identified()) {
    state.SkipWithError("the modules were not identified");
    return;
  }
  rig.window->StartWatchers();
  emu::PeltaModule& module = rig.module[0];
  std::vector<double> latencies;
  bool lifted = false;
  for (auto _ : state) {
    const size_t before = module.Receipts().size();
    const uint32_t injected = rig.clock.Ticks();
    module.InjectStationEvent(lifted ? kHandsetPutDown : kHandsetLifted);
    lifted = !lifted;
    if (rig.Serve(1) != 1) {  // the exchange answered and its lines were written
      state.SkipWithError("the event was not handled");
      return;
    }
    // A's own state is the first command of both events.
    const std::vector<emu::Receipt> receipts = module.Receipts();
    latencies.push_back(static_cast<double>(receipts.at(before).ticks - injected));
  }
  std::sort(latencies.begin(), latencies.end());
  state.counters["median_ms"] = latencies[latencies.size() / 2];
  state.counters["worst_ms"] = latencies.back();
}
BENCHMARK(BM_EventToStationState)->Iterations(40)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace mirel

BENCHMARK_MAIN();
