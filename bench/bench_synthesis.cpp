// Time of one full synthesis of the 510-tap re-reception impulse response from two tables, and of
// everything the plot of the re-reception sections computes when it opens (both files read, the
// synthesis, the splines and the taps' response every 2 Hz).
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>

#include "commands/synthesis.h"
#include "dialogs/re_reception_plot.h"

namespace {

mirel::CharacteristicTable Table(std::initializer_list<std::pair<float, float>> points) {
  mirel::CharacteristicTable table;
  for (const auto& [frequency, value] : points) {
    table.frequency_Hz[table.count] = frequency;
    table.value[table.count] = value;
    ++table.count;
  }
  return table;
}

void BM_SynthesiseTaps(benchmark::State& state) {
  const auto attenuation = Table({{300, 3.5f}, {1000, 0}, {2000, 0.8f}, {3400, 4.2f}});
  const auto delay = Table({{300, 2.1f}, {1000, 0.4f}, {2400, 0.2f}, {3400, 1.8f}});
  for (auto _ : state) {
    benchmark::DoNotOptimize(mirel::SynthesiseTaps(attenuation, delay));
  }
}
BENCHMARK(BM_SynthesiseTaps)->Unit(benchmark::kMillisecond);

void BM_PlotReReception(benchmark::State& state) {
  const std::filesystem::path previous = std::filesystem::current_path();
  std::string folder = (std::filesystem::temp_directory_path() / "mirel-bench-XXXXXX").string();
  if (mkdtemp(folder.data()) == nullptr) {
    state.SkipWithError("no temporary folder");
    return;
  }
  std::filesystem::current_path(folder);
  std::ofstream("a.cma") << "! sections\n300 3.5\n1000 0\n2000 0.8\n3400 4.2\n=\n";
  std::ofstream("a.cmd") << "! sections\n300 2.1\n1000 0.4\n2400 0.2\n3400 1.8\n=\n";
  for (auto _ : state) {
    benchmark::DoNotOptimize(mirel::PlotReReception(-1, "a.cma", "a.cmd"));
  }
  std::filesystem::current_path(previous);
  std::filesystem::remove_all(folder);
}
BENCHMARK(BM_PlotReReception)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
