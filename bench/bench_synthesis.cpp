// Time of one full synthesis of the 510-tap re-reception impulse response from two tables.
#include <benchmark/benchmark.h>

#include "commands/synthesis.h"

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

}  // namespace

BENCHMARK_MAIN();
