// The whole configuration applied to two emulated modules at 19200 bit/s, on the real clock: at
// line speed (Arg 1) as a real module takes it, and unpaced (Arg 0) as the emulator did before it
// kept to the line speed. Counters: apply_ms, the wall time of one apply; wire_ms, the time its
// frames and ready bytes need on the line.
#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <string>

#include "mainwindow/tform1.h"
#include "pelta_module.h"
#include "support/rig.h"

namespace mirel {
namespace {

constexpr int32_t kSpeed = 19200;

// Bytes on the wire of a command frame with this payload, as the program codes it.
size_t WireBytes(const std::vector<uint8_t>& payload) {
  size_t bytes = 2;  // start and end of frame
  for (const uint8_t byte : payload) {
    const bool coded = byte == 0x02 || byte == 0x0A || byte == 0x0D || byte == 0x10 || byte == 0x1B;
    bytes += coded ? 2 : 1;
  }
  return bytes;
}

void BM_ApplyConfiguration(benchmark::State& state) {
  const auto pacing = state.range(0) != 0 ? emu::Pacing::LineSpeed : emu::Pacing::Unpaced;
  test::Rig rig({.clock = test::RigClock::kSteady,
                 .moduleA = true,
                 .moduleB = true,
                 .pacing = pacing,
                 .folder = test::RigFolder::kConfiguration,
                 .speed = kSpeed,
                 .start = test::RigStart::kWindowIdentified});
  if (!rig.Identified()) {
    state.SkipWithError("a module was not identified");
    return;
  }
  TForm1& window = *rig.window;
  window.FormCreate();
  emu::PeltaModule(&modules)[2] = rig.module;

  double applySeconds = 0;
  size_t wireBytes = 0;
  for (auto _ : state) {
    for (auto& module : modules) module.ClearLogs();
    const auto start = std::chrono::steady_clock::now();
    if (!window.ApplyConfigurationFile(ReadIniFile(kConfigurationFile)).IsDone()) {
      state.SkipWithError("the configuration was not applied");
      return;
    }
    applySeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    for (auto& module : modules) {
      for (const emu::Receipt& receipt : module.Receipts())
        wireBytes += WireBytes(receipt.bytes) + 1;  // and the ready byte
    }
  }
  const auto iterations = static_cast<double>(state.iterations());
  state.counters["apply_ms"] = 1000 * applySeconds / iterations;
  state.counters["wire_ms"] = 1000.0 * static_cast<double>(wireBytes) * 10 / kSpeed / iterations;
}
BENCHMARK(BM_ApplyConfiguration)
    ->Arg(0)
    ->Arg(1)
    ->Iterations(3)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace mirel

BENCHMARK_MAIN();
