// Remote round trips over loopback TCP: the client sends a line and waits for its answer, which
// the server's network thread gets from the user-interface thread (a pumped dispatcher stands in
// for the Qt event loop). items_per_second is round trips per second (target for a query: 2000 or
// more). *LRN? runs the program's rows on the main window's core.
//
// The set-and-apply round trip runs the program's rows against the main window's core and two
// emulated modules at 19200 bit/s: one impairment set, its group applied through the block's
// handler (ten module commands, each waiting for the module's ready byte), then *OPC?. Arg 0: the
// modules take bytes in no time (the program's own cost); Arg 1: at line speed, as real modules.
// Counters: floor_ms, a round trip's share of the time the modules' commands take when the
// program costs nothing (command_floor.h), and ratio, the time of a round trip over it (goal at
// line speed: 1.03 or less).
#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <future>
#include <memory>
#include <optional>
#include <string>
#include <thread>

#include "command_floor.h"
#include "platform/tcp_stream_server.h"
#include "remote/common_commands.h"
#include "remote/program_commands.h"
#include "remote/remote_server.h"
#include "support/line_client.h"
#include "support/rig.h"

namespace mirel {
namespace {

constexpr int32_t kSpeed = 19200;  // of the modules' lines

// The server and its user-interface thread, which builds everything on a rig and serves until
// stopped. With modules, the program's rows run on the main window against two emulated modules
// in a working folder with the working configuration applied in mode VF4; without, the common
// commands alone.
class RemoteRig {
 public:
  explicit RemoteRig(std::optional<emu::Pacing> modules = {}) {
    std::promise<uint16_t> listening;
    uiThread_ = std::thread([this, &listening, modules] {
      test::RigOptions options{.clock = test::RigClock::kSteady};
      if (modules) {
        options.moduleA = options.moduleB = true;
        options.pacing = *modules;
        options.folder = test::RigFolder::kConfiguration;
        options.mode = "VF4";
        options.speed = kSpeed;
        options.start = test::RigStart::kWindowIdentified;
      }
      test::Rig rig(options);
      if (modules) {
        rig.window->CreateDialogs();
        if (!rig.Identified() ||
            !rig.window->ApplyConfigurationFile(ReadIniFile(kConfigurationFile)).IsDone()) {
          listening.set_value(0);
          return;
        }
        for (auto& module : rig.module) module.SetReadyDelay(bench::kReadyDelayMs);
        modules_ = &rig.module;
      }
      TcpStreamServer network;
      const ModuleInfoBlock channelA{};
      const remote::CommandTable table(modules
                                           ? remote::ProgramCommandRows(*rig.window)
                                           : remote::CommonCommandRows(channelA, [] { return 0; }));
      remote::DeviceStatus device;
      remote::RemoteServer server(
          {network, rig.ui, rig.clock, rig.protocol, rig.operatorServices, {}}, table, device);
      remote::RemoteSettings settings;
      settings.listen = {"127.0.0.1", 0};
      listening.set_value(server.Start(settings) ? network.Port() : 0);
      while (!stop_) rig.ui.PumpUntil([this] { return stop_.load(); }, 100);
    });
    port_ = listening.get_future().get();
  }
  ~RemoteRig() {
    stop_ = true;
    uiThread_.join();
  }
  uint16_t Port() const { return port_; }
  // The emulated modules; null without them. They live until the destructor.
  emu::PeltaModule (*Modules())[2] { return modules_; }

 private:
  emu::PeltaModule (*modules_)[2] = nullptr;  // set before the port is known
  std::atomic<bool> stop_{false};
  std::thread uiThread_;
  uint16_t port_ = 0;
};

// Round trips of the line that line(i) gives for the i-th iteration.
template <typename Line>
void RoundTrips(benchmark::State& state, RemoteRig& rig, Line line) {
  test::LineClient client;
  if (rig.Port() == 0 || !client.Connect(rig.Port())) {
    state.SkipWithError("the server did not start");
    return;
  }
  int64_t iteration = 0;
  for (auto _ : state) {
    if (!client.Query(line(iteration++))) {
      state.SkipWithError("no answer");
      return;
    }
  }
  state.SetItemsProcessed(state.iterations());
}

void RoundTrips(benchmark::State& state, const std::string& query) {
  RemoteRig rig;
  RoundTrips(state, rig, [&query](int64_t) { return query; });
}

void BM_IdentificationQuery(benchmark::State& state) { RoundTrips(state, "*IDN?"); }
BENCHMARK(BM_IdentificationQuery)->UseRealTime()->Unit(benchmark::kMicrosecond);

void BM_ErrorQueueQuery(benchmark::State& state) { RoundTrips(state, "SYST:ERR?"); }
BENCHMARK(BM_ErrorQueueQuery)->UseRealTime()->Unit(benchmark::kMicrosecond);

// *LRN? on the program's rows: every setting of the mode's blocks read and written out.
void BM_LearnQuery(benchmark::State& state) {
  RemoteRig rig(emu::Pacing::Unpaced);
  RoundTrips(state, rig, [](int64_t) { return std::string("*LRN?"); });
}
BENCHMARK(BM_LearnQuery)->UseRealTime()->Unit(benchmark::kMicrosecond);

// The attenuation alternates, so that every apply finds a change and sends the group.
void BM_SetAndApply(benchmark::State& state) {
  const bool paced = state.range(0) != 0;
  RemoteRig rig(paced ? emu::Pacing::LineSpeed : emu::Pacing::Unpaced);
  if (rig.Modules() == nullptr) {
    state.SkipWithError("the modules did not take the configuration");
    return;
  }
  emu::PeltaModule(&modules)[2] = *rig.Modules();
  for (auto& module : modules) module.ClearLogs();
  const auto start = std::chrono::steady_clock::now();
  RoundTrips(state, rig, [](int64_t i) {
    return "CHAN1:IMP:ATT " + std::to_string(20 + i % 2) + ";:CHAN1:IMP:APPL;*OPC?";
  });
  const double elapsedMs =
      std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
  std::this_thread::sleep_for(std::chrono::milliseconds(50));  // the last frames arrive
  const uint32_t bitRate = paced ? static_cast<uint32_t>(kSpeed) : 0;
  const double floorMs = bench::CommandFloorMs(bench::FramesInOrder(modules, bitRate), bitRate);
  state.counters["floor_ms"] = floorMs / static_cast<double>(state.iterations());
  state.counters["ratio"] = elapsedMs / floorMs;
}
BENCHMARK(BM_SetAndApply)->Arg(0)->Arg(1)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace mirel

BENCHMARK_MAIN();
