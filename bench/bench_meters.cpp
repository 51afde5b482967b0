// Time of one measurement of a recorded pair: the standard sequence (14.35 s) through a delay and
// a loss, as pelta-meter measures it after reading the files; the rate counter is the meter's
// speed in seconds of recording per second.
#include <benchmark/benchmark.h>

#include <vector>

#include "channel/level_reference.h"
#include "channel/meters/pair_meter.h"
#include "channel/meters/test_signals.h"

namespace {

void BM_MeasureSequence(benchmark::State& state) {
  const std::vector<float> input = mirel::meters::TestSignal(mirel::meters::StandardSequence());
  std::vector<float> output(input.size(), 0.0f);
  for (size_t i = 500; i < output.size(); ++i) output[i] = 0.5f * input[i - 500];
  for (auto _ : state) {
    benchmark::DoNotOptimize(mirel::meters::MeasurePair(input, output));
  }
  const double seconds = static_cast<double>(input.size()) / mirel::channel::kSampleRate_Hz;
  state.counters["recording_s"] =
      benchmark::Counter(seconds, benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_MeasureSequence)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
