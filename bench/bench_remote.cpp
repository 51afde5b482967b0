// Remote round trips over loopback TCP: the client sends a line and waits for its answer, which
// the server's network thread gets from the user-interface thread (a pumped dispatcher stands in
// for the Qt event loop). items_per_second is round trips per second (target for a query: 2000 or
// more).
//
// The set-and-apply round trip runs the program's rows against the main window's core and two
// emulated modules at 19200 bit/s: one impairment set, its group applied through the block's
// handler (ten module commands, each waiting for the module's ready byte), then *OPC?. Arg 0: the
// modules take bytes in no time (the program's own cost); Arg 1: at line speed, as real modules.
#include <benchmark/benchmark.h>

#include <atomic>
#include <future>
#include <memory>
#include <optional>
#include <string>
#include <thread>

#include "platform/tcp_stream_server.h"
#include "remote/common_commands.h"
#include "remote/program_campaign.h"
#include "remote/program_commands.h"
#include "remote/remote_server.h"
#include "support/line_client.h"
#include "support/manual_timer.h"
#include "support/rig.h"

namespace mirel {
namespace {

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
        options.start = test::RigStart::kWindowIdentified;
      }
      test::Rig rig(options);
      if (modules) {
        rig.window->CreateDialogs();
        if (!rig.Identified() || !rig.window->ApplyConfigurationFile(kConfigurationFile).IsDone()) {
          listening.set_value(0);
          return;
        }
      }
      TcpStreamServer network;
      const ModuleInfoBlock channelA{};
      remote::DeviceStatus device;
      test::ManualTimer timer(rig.clock);
      std::optional<remote::ProgramCampaign> campaign;
      if (modules) campaign.emplace(remote::CampaignServices{*rig.window, device, timer});
      const remote::CommandTable table(modules
                                           ? remote::ProgramCommandRows(*rig.window, *campaign)
                                           : remote::CommonCommandRows(channelA, [] { return 0; }));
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

 private:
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

// The attenuation alternates, so that every apply finds a change and sends the group.
void BM_SetAndApply(benchmark::State& state) {
  RemoteRig rig(state.range(0) != 0 ? emu::Pacing::LineSpeed : emu::Pacing::Unpaced);
  RoundTrips(state, rig, [](int64_t i) {
    return "CHAN1:IMP:ATT " + std::to_string(20 + i % 2) + ";:CHAN1:IMP:APPL;*OPC?";
  });
}
BENCHMARK(BM_SetAndApply)->Arg(0)->Arg(1)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace mirel

BENCHMARK_MAIN();
