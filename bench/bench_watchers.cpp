// The watcher threads of two emulated modules on the real clock, their lines at 19200 bit/s as
// the real program's are.
//
// BM_IdleWatchers: both watchers running with nothing to report. Counter cpu_per_wall_percent:
// processor time of the process over wall time (target: well under 1 % of one core).
//
// BM_EventToStationState: a handset event (lifted, then put down, in turn) injected at module A
// 150 ms after the one before, as bench/real_event_latency.py makes them; the time until the
// station-state frame it causes has reached the module, on the real clock's millisecond ticks.
// Counters median_ms and worst_ms over the events of the run (the event frame and the state frame
// take about 3 ms each on the line).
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

// The watchers' rig on the real clock: the test's thread skips no waits, so the ticks are real
// milliseconds.
test::RigOptions RealTimeWatchers() {
  test::RigOptions options = test::WatcherOptions();
  options.clock = test::RigClock::kSteady;
  options.pacing = emu::Pacing::LineSpeed;
  return options;
}

void BM_IdleWatchers(benchmark::State& state) {
  test::Rig rig{RealTimeWatchers()};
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
  test::Rig rig{RealTimeWatchers()};
  if (!rig.Identified()) {
    state.SkipWithError("the modules were not identified");
    return;
  }
  rig.window->StartWatchers();
  emu::PeltaModule& module = rig.module[0];
  std::vector<double> latencies;
  bool lifted = false;
  for (auto _ : state) {
    std::this_thread::sleep_for(std::chrono::milliseconds(150));
    const size_t before = module.Receipts().size();
    const uint32_t injected = rig.clock.Ticks();
    module.InjectStationEvent(lifted ? kHandsetPutDown : kHandsetLifted);
    lifted = !lifted;
    if (rig.Serve(1) != 1) {  // the exchange answered and its lines were written
      state.SkipWithError("the event was not handled");
      return;
    }
    // A's own state is the first command of both events; it may still be on the line.
    std::vector<emu::Receipt> receipts;
    const auto answered = [&] {
      receipts = module.Receipts();
      return std::any_of(receipts.begin() + static_cast<std::ptrdiff_t>(before), receipts.end(),
                         [](const emu::Receipt& r) { return r.kind == emu::ReceiptKind::Frame; });
    };
    for (int waited = 0; !answered(); ++waited) {
      if (waited == 10000) {
        state.SkipWithError("the state frame did not reach the module");
        return;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    const auto frame =
        std::find_if(receipts.begin() + static_cast<std::ptrdiff_t>(before), receipts.end(),
                     [](const emu::Receipt& r) { return r.kind == emu::ReceiptKind::Frame; });
    latencies.push_back(static_cast<double>(frame->ticks - injected));
  }
  std::sort(latencies.begin(), latencies.end());
  state.counters["median_ms"] = latencies[latencies.size() / 2];
  state.counters["worst_ms"] = latencies.back();
}
BENCHMARK(BM_EventToStationState)->Iterations(40)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace mirel

BENCHMARK_MAIN();
