// The software channel's speed: both directions of both modules (VF2: lines, hybrids with echo,
// every impairment on, the 510 loaded taps on A and eight standard sections on B), as real-time
// factor on one core: seconds of a two-way call per second of processor time. And the latency
// that the live stream adds to the path's delay.
#include <benchmark/benchmark.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "commands/module_commands.h"
#include "connection.h"
#include "decoding_sender.h"
#include "level_reference.h"
#include "live_stream.h"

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
  state.counters["realtime_factor"] =
      benchmark::Counter(static_cast<double>(kSeconds) * static_cast<double>(state.iterations()),
                         benchmark::Counter::kIsRate);
  // Seconds of processor time for an hour of the call.
  state.counters["hour_of_call_s"] = benchmark::Counter(
      static_cast<double>(kSeconds) * static_cast<double>(state.iterations()) / 3600,
      benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_TwoWayCall)->Unit(benchmark::kMillisecond)->MinTime(2);

// The live stream's latency beyond the configured delay: a click written on A's socket, against
// the moment it arrives on B's, less the path's 16 ms; at the channel's own rate and at 8000 Hz.
void BM_LiveStreamAddedLatency(benchmark::State& state) {
  const int rate = static_cast<int>(state.range(0));
  mirel::ChannelRecords records;
  records.CurrentSettings[0].ModulePresent = 1;
  records.CurrentSettings[1].ModulePresent = 1;
  mirel::channel::DecodingSender sender;
  mirel::ModuleCommands commands(records, sender);
  commands.SetRelays(0, 0);
  commands.SetRelays(0, 1);
  commands.SetDelay(0.016f, 0);
  const auto states = std::pair(sender.State(0), sender.State(1));
  char folder[] = "/tmp/mirel-live-XXXXXX";
  if (mkdtemp(folder) == nullptr) {
    state.SkipWithError("no temporary folder");
    return;
  }
  const std::string a = std::string(folder) + "/a", b = std::string(folder) + "/b";
  mirel::channel::LiveStream stream({a, b, rate, 1}, [&] { return states; });
  std::string error;
  if (!stream.Start(error)) {
    state.SkipWithError(error.c_str());
    return;
  }
  auto connectTo = [](const std::string& path) {
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::snprintf(address.sun_path, sizeof address.sun_path, "%s", path.c_str());
    connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
    return fd;
  };
  const int sendFd = connectTo(a), hearFd = connectTo(b);
  timeval timeout{0, 100000};
  setsockopt(hearFd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
  // A client streams as a modem does: 10 ms of samples every 10 ms, silence but for a click of
  // eight samples at +0.75 when asked for one.
  std::atomic<bool> running{true}, clickWanted{false};
  std::atomic<int64_t> clickSent_ns{0};
  std::thread writer([&] {
    auto next = std::chrono::steady_clock::now();
    while (running) {
      std::string chunk(2 * static_cast<size_t>(rate / 100), '\0');
      if (clickWanted.exchange(false)) {
        for (int i = 0; i < 8; ++i) chunk[2 * i + 1] = '\x60';
        clickSent_ns = std::chrono::steady_clock::now().time_since_epoch().count();
      }
      (void)!write(sendFd, chunk.data(), chunk.size());
      next += std::chrono::milliseconds(10);
      std::this_thread::sleep_until(next);
    }
  });
  double sum = 0, largest = 0;
  size_t received = 0;  // bytes so far: a sample's high byte has an odd count
  auto hears = [&](const char* bytes, ssize_t count) {
    bool loud = false;
    for (ssize_t i = 0; i < count; ++i, ++received) {
      loud = loud || (received % 2 == 1 && static_cast<int8_t>(bytes[i]) > 0x20);
    }
    return loud;
  };
  for (auto _ : state) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    char buffer[4096];
    for (ssize_t got; (got = recv(hearFd, buffer, sizeof buffer, MSG_DONTWAIT)) > 0;) {
      hears(buffer, got);
    }
    clickSent_ns = 0;
    clickWanted = true;
    bool heard = false;
    const auto asked = std::chrono::steady_clock::now();
    while (!heard && std::chrono::steady_clock::now() - asked < std::chrono::seconds(1)) {
      const ssize_t got = read(hearFd, buffer, sizeof buffer);
      if (got > 0) heard = hears(buffer, got);
    }
    const auto sent = std::chrono::steady_clock::time_point(
        std::chrono::steady_clock::duration(clickSent_ns.load()));
    const double added =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - sent).count() - 0.016;
    state.SetIterationTime(added);
    sum += added;
    largest = std::max(largest, added);
  }
  state.counters["added_ms_mean"] = sum / static_cast<double>(state.iterations()) * 1000;
  state.counters["added_ms_max"] = largest * 1000;
  running = false;
  writer.join();
  close(sendFd);
  close(hearFd);
  stream.Stop();
  rmdir(folder);
}
BENCHMARK(BM_LiveStreamAddedLatency)
    ->Arg(10000)
    ->Arg(8000)
    ->UseManualTime()
    ->Iterations(40)
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
