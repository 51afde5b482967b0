// The software channel's speed: both directions of both modules (VF2: lines, hybrids with echo,
// every impairment on, the 510 loaded taps on A and eight standard sections on B), as real-time
// factor on one core: seconds of a two-way call per second of processor time.
#include <benchmark/benchmark.h>

#include <vector>

#include "commands/module_commands.h"
#include "connection.h"
#include "decoding_sender.h"
#include "level_reference.h"

namespace {

constexpr int kSeconds = 10;


void EveryImpairment(mirel::ModuleCommands& c, int channel) {
  c.SetHarmonic(-30, -40, 0.2f, 2, 50, channel);
  c.SetHarmonicOff(0, channel);
  c.SetNoise(-40, -50, 0.1f, 1, channel);
  c.SetNoiseOff(0, channel);
  c.SetPulse(-10, -20, 0.5f, 3, 5, channel);
  c.SetPulseOff(0, channel);
  c.SetAttenuation(6, 3, 0.05f, 2, 3, 1, 1, channel);
  c.SetFrequencyOffset(channel == 0 ? 7.5f : -3, channel);
  c.SetJitter(10, 120, channel);
  c.SetPhaseHits(15, 0.7f, channel);
  c.SetNonLinearity(2, channel);
  c.SetDelay(0.25f, channel);
  c.SetInAttenuator(3, channel);
  c.SetOutAttenuator(2, channel);
  c.SetLineLength(4, channel);
  c.SetHybridCode(40, channel);
  c.SetRelays(0x68 | 2, channel);
}

void BM_TwoWayCall(benchmark::State& state) {
  mirel::ChannelRecords records;
  records.CurrentSettings[0].ModulePresent = 1;
  records.CurrentSettings[1].ModulePresent = 1;
  mirel::channel::DecodingSender sender;
  mirel::ModuleCommands commands(records, sender);
  for (int channel = 0; channel < 2; ++channel) EveryImpairment(commands, channel);
  // A's filter: 510 loaded taps (their values do not change the cost).
  mirel::emu::ModuleState& a = sender.State(0);
  a.fir.emplace();
  for (int n = 0; n < mirel::emu::kFirTapCount; ++n) {
    a.fir->taps[static_cast<size_t>(n)] = static_cast<int16_t>((n * 7919) % 2000 - 1000);
  }
  a.fir->inForce = true;
  commands.SetReReception(8, 1);

  mirel::channel::Connection connection(1);
  connection.Configure(sender.State(0), sender.State(1));
  const size_t samples = static_cast<size_t>(kSeconds * mirel::channel::kSampleRate_Hz);
  std::vector<float> inA(samples), inB(samples), outA(samples), outB(samples);
  for (size_t n = 0; n < samples; ++n) {
    inA[n] = 0.3f * static_cast<float>((n * 37) % 101) / 101.0f;
    inB[n] = 0.2f * static_cast<float>((n * 53) % 97) / 97.0f;
  }
  for (auto _ : state) {
    connection.Process(inA.data(), inB.data(), outA.data(), outB.data(), static_cast<int>(samples));
    benchmark::DoNotOptimize(outA.data());
    benchmark::DoNotOptimize(outB.data());
  }
  state.counters["realtime_factor"] = benchmark::Counter(
      static_cast<double>(kSeconds) * static_cast<double>(state.iterations()),
      benchmark::Counter::kIsRate);
  // Seconds of processor time for an hour of the call.
  state.counters["hour_of_call_s"] = benchmark::Counter(
      static_cast<double>(kSeconds) * static_cast<double>(state.iterations()) / 3600,
      benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_TwoWayCall)->Unit(benchmark::kMillisecond)->MinTime(2);

}  // namespace

BENCHMARK_MAIN();
