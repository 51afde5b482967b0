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

#include "emulator_serial.h"
#include "mainwindow/tform1.h"
#include "pelta_module.h"
#include "platform/tcp_stream_server.h"
#include "protocol/protocol_log.h"
#include "remote/common_commands.h"
#include "remote/program_commands.h"
#include "remote/remote_operator.h"
#include "remote/remote_server.h"
#include "support/line_client.h"
#include "support/recording_operator.h"
#include "support/temp_dir.h"
#include "support/test_dispatcher.h"
#include "support/working_configuration.h"

namespace mirel {
namespace {

constexpr int32_t kSpeed = 19200;

// The main window's core against two emulated modules on the real clock, in a working folder with
// the working configuration applied in mode VF4. Made on the user-interface thread.
class ProgramOnModules {
 public:
  ProgramOnModules(emu::Pacing pacing, Clock& clock, UiDispatcher& ui, ProtocolLog& protocol,
                   OperatorServices& operatorServices)
      : modules_{emu::PeltaModule(clock, pacing), emu::PeltaModule(clock, pacing)},
        services_{{clock, ports_, operatorServices, ui, protocol},
                  std::string(kIdentificationText),
                  nullptr},
        window_(services_) {
    test::WriteFileBytes(kConfigurationFile, test::WorkingConfiguration("VF4", kSpeed));
    window_.FormCreate();
    for (int channel = 0; channel < 2; ++channel) {
      ports_.Connect(ComPortName(channel + 1), modules_[channel]);
      window_.Link.Port[channel] = std::make_unique<SIM>(services_.link, channel + 1, kSpeed);
      ready_ = window_.Link.IdentifyModule(channel) != 0 && ready_;
    }
    window_.CreateDialogs();
    ready_ = ready_ && window_.ApplyConfigurationFile(kConfigurationFile);
  }

  bool Ready() const { return ready_; }
  TForm1& Window() { return window_; }

 private:
  test::TempDir folder_;
  emu::PeltaModule modules_[2];
  emu::EmulatorPortFactory ports_;
  ProgramServices services_;
  TForm1 window_;
  bool ready_ = true;
};

// The server and its user-interface thread, which builds everything and serves until stopped:
// with the program's rows on a window's core when modules are given, else the common commands.
class RemoteRig {
 public:
  explicit RemoteRig(std::optional<emu::Pacing> modules = {}) {
    std::promise<uint16_t> listening;
    uiThread_ = std::thread([this, &listening, modules] {
      SteadyClock clock;
      ProtocolLog protocol(clock, "");
      test::RecordingOperator desk;
      remote::RemoteOperator operatorServices(desk);
      test::TestDispatcher ui;
      TcpStreamServer network;
      const ModuleInfoBlock channelA{};
      std::unique_ptr<ProgramOnModules> program;
      if (modules) {
        program =
            std::make_unique<ProgramOnModules>(*modules, clock, ui, protocol, operatorServices);
        if (!program->Ready()) {
          listening.set_value(0);
          return;
        }
      }
      const remote::CommandTable table(
          program ? remote::ProgramCommandRows(program->Window(), operatorServices)
                  : remote::CommonCommandRows(channelA));
      remote::RemoteServer server({network, ui, clock, protocol, operatorServices, {}}, table);
      remote::RemoteSettings settings;
      settings.listen = {"127.0.0.1", 0};
      listening.set_value(server.Start(settings) ? network.Port() : 0);
      while (!stop_) ui.PumpUntil([this] { return stop_.load(); }, 100);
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
