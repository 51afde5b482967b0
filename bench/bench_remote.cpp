// Remote query round trips over loopback TCP: the client sends a query and waits for its answer,
// which the server's network thread gets from the user-interface thread (a pumped dispatcher
// stands in for the Qt event loop). items_per_second is round trips per second (target: 2000 or
// more).
#include <benchmark/benchmark.h>

#include <atomic>
#include <future>
#include <memory>
#include <string>
#include <thread>

#include "platform/tcp_stream_server.h"
#include "protocol/protocol_log.h"
#include "remote/common_commands.h"
#include "remote/remote_server.h"
#include "support/line_client.h"
#include "support/recording_operator.h"
#include "support/test_dispatcher.h"

namespace mirel {
namespace {

// The server and its user-interface thread, which builds everything and serves until stopped.
class RemoteRig {
 public:
  RemoteRig() {
    std::promise<uint16_t> listening;
    uiThread_ = std::thread([this, &listening] {
      SteadyClock clock;
      ProtocolLog protocol(clock, "");
      test::RecordingOperator operatorServices;
      test::TestDispatcher ui;
      TcpStreamServer network;
      const ModuleInfoBlock channelA{};
      const remote::CommandTable table(remote::CommonCommandRows(channelA));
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

void RoundTrips(benchmark::State& state, const std::string& query) {
  RemoteRig rig;
  test::LineClient client;
  if (rig.Port() == 0 || !client.Connect(rig.Port())) {
    state.SkipWithError("the server did not start");
    return;
  }
  for (auto _ : state) {
    if (!client.Query(query)) {
      state.SkipWithError("no answer");
      return;
    }
  }
  state.SetItemsProcessed(state.iterations());
}

void BM_IdentificationQuery(benchmark::State& state) { RoundTrips(state, "*IDN?"); }
BENCHMARK(BM_IdentificationQuery)->UseRealTime()->Unit(benchmark::kMicrosecond);

void BM_ErrorQueueQuery(benchmark::State& state) { RoundTrips(state, "SYST:ERR?"); }
BENCHMARK(BM_ErrorQueueQuery)->UseRealTime()->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace mirel

BENCHMARK_MAIN();
