// What the ready wait costs the processor: WaitModuleReady on a module that never answers runs
// its whole 1000 ms on the real clock. Counter cpu_per_wall_percent: processor time of the
// process over wall time during the wait (target: under 2 %).
#include <benchmark/benchmark.h>

#include <chrono>
#include <ctime>
#include <memory>

#include "cpu_time.h"
#include "link/module_link.h"
#include "link/sim.h"
#include "support/rig.h"

namespace mirel {
namespace {

using bench::ProcessCpuSeconds;
using bench::WallSeconds;

void BM_WaitModuleReadyTimeout(benchmark::State& state) {
  test::Rig rig{{.clock = test::RigClock::kSteady}};
  rig.ports.Add("COM1").Reply({kEndOfFrame},
                              {kEndOfFrame});  // answers the link check, then nothing
  ModuleLink& link = rig.link;
  link.Port[0] = std::make_unique<SIM>(rig.services, 1, 9600);
  const uint8_t command = 0x41;
  if (!link.Port[0]->IsOpen() || link.Port[0]->SendFrame(&command, 1) != 1) {
    state.SkipWithError("the port object did not open");
    return;
  }

  double cpu = 0;
  double wall = 0;
  for (auto _ : state) {
    const double cpuStart = ProcessCpuSeconds();
    const double wallStart = WallSeconds();
    benchmark::DoNotOptimize(link.WaitModuleReady(0));
    cpu += ProcessCpuSeconds() - cpuStart;
    wall += WallSeconds() - wallStart;
  }
  state.counters["cpu_per_wall_percent"] = 100.0 * cpu / wall;
}
BENCHMARK(BM_WaitModuleReadyTimeout)->Iterations(5)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace mirel

BENCHMARK_MAIN();
