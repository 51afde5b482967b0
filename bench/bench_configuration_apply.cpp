// The whole configuration applied to two emulated modules at 19200 bit/s, on the real clock: at
// line speed (Arg 1) as a real module takes it, and unpaced (Arg 0) as the emulator did before it
// kept to the line speed. Counters: apply_ms, the wall time of one apply; wire_ms, the time its
// frames and ready bytes take on the wire; floor_ms, the time the apply takes when the program
// costs nothing (command_floor.h: the wire time and the modules' ready delay); ratio, apply_ms
// over floor_ms (goal at line speed: 1.03 or less).
#include <benchmark/benchmark.h>

#include <chrono>
#include <thread>
#include <vector>

#include "command_floor.h"
#include "mainwindow/whole_configuration.h"
#include "pelta_module.h"
#include "support/rig.h"

namespace mirel {
namespace {

constexpr int32_t kSpeed = 19200;
constexpr OperatingMode kMode = OperatingMode::PSTN;  // of the working configuration

bool Apply(test::Rig& rig) {
  return ApplyConfiguration(rig.context, rig.form.ModePanel(kMode), kMode,
                            ReadIniFile(kConfigurationFile))
      .IsDone();
}

void BM_ApplyConfiguration(benchmark::State& state) {
  const bool paced = state.range(0) != 0;
  test::Rig rig({.clock = test::RigClock::kSteady,
                 .moduleA = true,
                 .moduleB = true,
                 .pacing = paced ? emu::Pacing::LineSpeed : emu::Pacing::Unpaced,
                 .folder = test::RigFolder::kConfiguration,
                 .speed = kSpeed,
                 .start = test::RigStart::kLinkIdentified});
  if (!rig.Identified() || !Apply(rig)) {
    state.SkipWithError("the modules were not identified or took the configuration");
    return;
  }
  emu::PeltaModule(&modules)[2] = rig.module;
  for (auto& module : modules) module.SetReadyDelay(bench::kReadyDelayMs);

  double applySeconds = 0;
  double floorMs = 0;
  double wireMs = 0;
  for (auto _ : state) {
    // Each apply starts with idle lines, and its last frames have arrived before they are read.
    const auto settle = [] { std::this_thread::sleep_for(std::chrono::milliseconds(50)); };
    settle();
    for (auto& module : modules) module.ClearLogs();
    const auto start = std::chrono::steady_clock::now();
    if (!Apply(rig)) {
      state.SkipWithError("the configuration was not applied");
      return;
    }
    applySeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    settle();
    const uint32_t bitRate = paced ? kSpeed : 0;
    const std::vector<bench::SentFrame> frames = bench::FramesInOrder(modules, bitRate);
    floorMs += bench::CommandFloorMs(frames, bitRate);
    wireMs += bench::WireMs(frames, bitRate);
  }
  const auto iterations = static_cast<double>(state.iterations());
  state.counters["apply_ms"] = 1000 * applySeconds / iterations;
  state.counters["wire_ms"] = wireMs / iterations;
  state.counters["floor_ms"] = floorMs / iterations;
  state.counters["ratio"] = 1000 * applySeconds / floorMs;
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
