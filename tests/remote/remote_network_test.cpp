// The server over real TCP connections of 127.0.0.1: clients at once, a client that leaves before
// its command ran, a client that half-closes, many short connections, a megabyte without a line
// end, more clients than the server takes, a port in use. The test thread is the user-interface
// thread; the clients run on threads of their own.
#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <optional>
#include <string>
#include <vector>

#include "platform/tcp_stream_server.h"
#include "remote/common_commands.h"
#include "remote/remote_server.h"
#include "support/held_port.h"
#include "support/line_client.h"
#include "support/recording_operator.h"
#include "support/test_dispatcher.h"

namespace mirel::remote {
namespace {

using Lines = std::vector<std::string>;
using test::LineClient;

class RemoteNetworkTest : public ::testing::Test {
 protected:
  void SetUp() override {
    RemoteSettings settings;
    settings.listen = {"127.0.0.1", 0};
    ASSERT_TRUE(server.Start(settings));
    port = network.Port();
  }

  // Serves the user-interface side until the work on another thread is done.
  template <typename T>
  T Serve(std::future<T>& work) {
    EXPECT_TRUE(ui.PumpUntil(
        [&] { return work.wait_for(std::chrono::seconds(0)) == std::future_status::ready; },
        30000));
    return work.get();
  }

  bool ProtocolHas(const std::string& text) {
    for (const std::string_view line : protocol.Lines())
      if (line.find(text) != std::string::npos) return true;
    return false;
  }

  std::vector<CommandRow> Rows() {
    std::vector<CommandRow> rows = CommonCommandRows(channelA, [] { return 0; });
    rows.push_back({"MARK", {IntegerParameter(0, 100000)}, [this](RemoteCall& call) {
                      ran.push_back(call.Integer(0));
                    }});
    return rows;
  }

  SteadyClock clock;
  ProtocolLog protocol{clock, ""};
  test::RecordingOperator operatorServices;
  test::TestDispatcher ui;
  TcpStreamServer network;
  ModuleInfoBlock channelA{};
  std::vector<int64_t> ran;  // user-interface thread
  CommandTable table{Rows()};
  DeviceStatus device;
  RemoteServer server{{network, ui, clock, protocol, operatorServices, {}}, table, device};
  uint16_t port = 0;
};

TEST_F(RemoteNetworkTest, TwoClientsAtOnceEachGetTheirOwnAnswers) {
  const auto client = [this](int first) {
    LineClient connection;
    if (!connection.Connect(port)) return Lines{"no connection"};
    Lines answers;
    for (int i = 0; i < 50; ++i)
      answers.push_back(
          connection.Query("MARK " + std::to_string(first + i) + ";*OPC?").value_or("none"));
    return answers;
  };
  auto a = std::async(std::launch::async, client, 1000);
  auto b = std::async(std::launch::async, client, 2000);
  EXPECT_EQ(Serve(a), Lines(50, "1"));
  EXPECT_EQ(Serve(b), Lines(50, "1"));
  ASSERT_EQ(ran.size(), 100u);
  std::vector<int64_t> ofA, ofB;
  for (const int64_t mark : ran) (mark < 2000 ? ofA : ofB).push_back(mark);
  for (int i = 0; i < 50; ++i) {
    EXPECT_EQ(ofA[i], 1000 + i);
    EXPECT_EQ(ofB[i], 2000 + i);
  }
}

TEST_F(RemoteNetworkTest, AClientThatLeftHasItsCommandRunOnceAndTheServerGoesOn) {
  {
    LineClient leaving;
    ASSERT_TRUE(leaving.Connect(port));
    ASSERT_TRUE(leaving.Send("MARK 7;*OPC?\n"));
  }  // gone before the user-interface thread ran anything
  ASSERT_TRUE(ui.PumpUntil([this] { return ProtocolHas("отключён клиент"); }));
  EXPECT_EQ(ran, std::vector<int64_t>{7});

  auto next = std::async(std::launch::async, [this] {
    LineClient connection;
    return connection.Connect(port) ? connection.Query("*OPC?") : std::nullopt;
  });
  EXPECT_EQ(Serve(next), "1");
  EXPECT_EQ(ran, std::vector<int64_t>{7});
}

TEST_F(RemoteNetworkTest, AHalfClosedClientGetsItsAnswersAndThenTheClose) {
  // before: a line whose answer the close follows; the close is asked for after the client read
  // every answer, so it is the only request the network has to act on.
  const auto halfClose = [this](const std::string& before, const std::string& last) {
    LineClient connection;
    if (!connection.Connect(port)) return Lines{"no connection"};
    Lines answers{before.empty() ? "-" : connection.Query(before).value_or("none")};
    connection.Send(last + "\n");
    connection.EndSending();
    for (std::optional<std::string> line; (line = connection.ReadLine(1000));)
      answers.push_back(*line);
    answers.push_back(connection.WaitForClose() ? "closed" : "still open");
    return answers;
  };
  auto withAnswers = std::async(std::launch::async, halfClose, "", "MARK 1;*OPC?;:SYST:VERS?");
  EXPECT_EQ(Serve(withAnswers), (Lines{"-", "1;1999.0", "closed"}));
  auto closeAlone = std::async(std::launch::async, halfClose, "*OPC?", "MARK 2");
  EXPECT_EQ(Serve(closeAlone), (Lines{"1", "closed"}));
  EXPECT_EQ(ran, (std::vector<int64_t>{1, 2}));
}

TEST_F(RemoteNetworkTest, ShortConnectionsThatEndedNeverCountAgainstTheLimit) {
  auto work = std::async(std::launch::async, [this] {
    for (int i = 0; i < 200; ++i) {
      LineClient connection;
      if (!connection.Connect(port)) return std::string("connection refused");
      if (i % 2 == 1) connection.Send("*OPC?\n");  // and leaves without reading the answer
    }
    LineClient served;
    if (!served.Connect(port)) return std::string("connection refused");
    return served.Query("*OPC?").value_or("none");
  });
  EXPECT_EQ(Serve(work), "1");
  EXPECT_FALSE(ProtocolHas("отказано клиенту"));
}

TEST_F(RemoteNetworkTest, AMegabyteWithoutLineEndCostsItsClientOneError) {
  LineClient flooding;
  ASSERT_TRUE(flooding.Connect(port));
  auto flood = std::async(std::launch::async,
                          [&flooding] { return flooding.Send(std::string(1 << 20, 'A')); });
  EXPECT_TRUE(Serve(flood));
  auto other = std::async(std::launch::async, [this] {
    LineClient connection;
    return connection.Connect(port) ? connection.Query("*OPC?") : std::nullopt;
  });
  EXPECT_EQ(Serve(other), "1");  // served while the long line is still open
  auto rest = std::async(std::launch::async,
                         [&flooding] { return flooding.Query("\nSYST:ERR?;:SYST:ERR?"); });
  EXPECT_EQ(Serve(rest),
            "-363,\"Input buffer overrun;a line is longer than 65536 bytes\";0,\"No error\"");
  EXPECT_TRUE(ran.empty());
}

TEST_F(RemoteNetworkTest, AClientBeyondTheLimitIsToldAndDisconnected) {
  std::vector<std::unique_ptr<LineClient>> clients;
  for (size_t i = 0; i < RemoteServer::kMaxClients; ++i) {
    clients.push_back(std::make_unique<LineClient>());
    ASSERT_TRUE(clients.back()->Connect(port));
  }
  auto answers = std::async(std::launch::async, [&clients] {
    Lines texts;
    for (auto& client : clients) texts.push_back(client->Query("*OPC?").value_or("none"));
    return texts;
  });
  EXPECT_EQ(Serve(answers), Lines(RemoteServer::kMaxClients, "1"));
  auto extra = std::async(std::launch::async, [this] {
    LineClient connection;
    if (!connection.Connect(port)) return std::string("no connection");
    connection.Send("MARK 1\n");
    const std::string line = connection.ReadLine().value_or("none");
    return connection.WaitForClose() ? line : "still open";
  });
  EXPECT_EQ(Serve(extra), "-310,\"System error;too many clients, at most 4 are served\"");
  EXPECT_TRUE(ran.empty());
  auto still =
      std::async(std::launch::async, [&clients] { return clients.front()->Query("*OPC?"); });
  EXPECT_EQ(Serve(still), "1");
}

TEST(RemoteListenTest, APortInUseIsRefused) {
  const test::HeldPort held;
  const uint16_t taken = held.Port();

  SteadyClock clock;
  ProtocolLog protocol{clock, ""};
  test::RecordingOperator operatorServices;
  test::TestDispatcher ui;
  TcpStreamServer network;
  const CommandTable table(CommonCommandRows(ModuleInfoBlock{}, [] { return 0; }));
  DeviceStatus device;
  RemoteServer server({network, ui, clock, protocol, operatorServices, {}}, table, device);
  RemoteSettings settings;
  settings.listen = {"127.0.0.1", taken};
  EXPECT_FALSE(server.Start(settings));
  ASSERT_EQ(protocol.Lines().size(), 1u);
  EXPECT_EQ(protocol.Lines()[0].substr(21),
            "Удалённое управление: АВАРИЯ! Сервер SCPI не запущен на 127.0.0.1:" +
                std::to_string(taken) + ": Address already in use");
  EXPECT_EQ(operatorServices.Beeps(), 1);
}

TEST(LoopbackAddressTest, OnlyLoopbackAddressesAreLoopback) {
  for (const char* address : {"127.0.0.1", "127.255.0.9", "::1", "::ffff:127.0.0.1"})
    EXPECT_TRUE(IsLoopbackAddress(address)) << address;
  for (const char* address :
       {"0.0.0.0", "10.0.0.1", "128.0.0.1", "::", "::ffff:10.0.0.1", "localhost", ""})
    EXPECT_FALSE(IsLoopbackAddress(address)) << address;
}

}  // namespace
}  // namespace mirel::remote
