// The server's logic without the network: a scripted stream server delivers the clients' bytes on
// the test thread, which is also the user-interface thread that runs the commands.
#include "remote/remote_server.h"

#include <gtest/gtest.h>

#include <atomic>
#include <map>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "program_version.h"
#include "remote/common_commands.h"
#include "support/recording_operator.h"
#include "support/test_dispatcher.h"

namespace mirel::remote {
namespace {

using Lines = std::vector<std::string>;

class ScriptedNetwork final : public StreamServer {
 public:
  bool Start(const std::string&, uint16_t port, StreamEvents& events) override {
    if (refuse) return false;
    events_ = &events;
    port_ = port == 0 ? 40123 : port;
    return true;
  }
  void Stop() override { events_ = nullptr; }
  uint16_t Port() const override { return port_; }
  std::string LastErrorText() const override { return "Address already in use"; }
  void Send(ConnectionId id, std::string bytes) override {
    const std::lock_guard lock(mutex_);
    sent_[id] += bytes;
  }
  void SetReceiving(ConnectionId id, bool receiving) override {
    const std::lock_guard lock(mutex_);
    receiving_.emplace_back(id, receiving);
  }
  void Close(ConnectionId id) override {
    const std::lock_guard lock(mutex_);
    closed_.push_back(id);
  }

  StreamEvents& Events() { return *events_; }
  std::string Sent(ConnectionId id) {
    const std::lock_guard lock(mutex_);
    return sent_[id];
  }
  std::vector<std::pair<ConnectionId, bool>> Receiving() {
    const std::lock_guard lock(mutex_);
    return receiving_;
  }
  std::vector<ConnectionId> Closed() {
    const std::lock_guard lock(mutex_);
    return closed_;
  }

  bool refuse = false;

 private:
  StreamEvents* events_ = nullptr;
  uint16_t port_ = 0;
  std::mutex mutex_;
  std::map<ConnectionId, std::string> sent_;
  std::vector<std::pair<ConnectionId, bool>> receiving_;
  std::vector<ConnectionId> closed_;
};

class RemoteServerTest : public ::testing::Test {
 protected:
  bool Start(std::string address = "127.0.0.1", uint32_t busyTimeoutMs = 0) {
    RemoteSettings settings;
    settings.enabled = true;
    settings.listen = {std::move(address), 5125};
    settings.busyTimeoutMs = busyTimeoutMs;
    return server.Start(settings);
  }
  void Connect(ConnectionId id) {
    network.Events().OnConnected(id, "127.0.0.1:" + std::to_string(50000 + id));
  }
  void Receive(ConnectionId id, std::string_view bytes) { network.Events().OnReceived(id, bytes); }
  void End(ConnectionId id) { network.Events().OnInputEnded(id); }
  // The protocol's texts without their time stamps, from line `from` on.
  Lines Protocol(size_t from = 0) {
    Lines texts;
    for (size_t i = from; i < protocol.Lines().size(); ++i)
      texts.emplace_back(protocol.Lines()[i].substr(21));
    return texts;
  }

  std::vector<CommandRow> Rows() {
    std::vector<CommandRow> rows = CommonCommandRows(channelA, [] { return 0; });
    rows.push_back({"MARK", {IntegerParameter(0, 1000)}, [this](RemoteCall& call) {
                      ran.push_back(call.Client() + " " + std::to_string(call.Integer(0)));
                    }});
    // A command whose handler runs a nested event loop while more lines arrive.
    rows.push_back({"NEST", {}, [this](RemoteCall&) {
                      ran.push_back("nest");
                      Receive(1, "MARK 3\n");
                      ui.Pump();
                      ran.push_back("nest end");
                    }});
    return rows;
  }

  ManualClock clock;
  ProtocolLog protocol{clock, ""};
  test::RecordingOperator operatorServices;
  test::TestDispatcher ui;
  ScriptedNetwork network;
  std::atomic<bool> windowOpen{false};
  ModuleInfoBlock channelA{};
  Lines ran;
  CommandTable table{Rows()};
  DeviceStatus device;
  RemoteServer server{
      {network, ui, clock, protocol, operatorServices, [this] { return !windowOpen; }},
      table,
      device};
};

const std::string kTag = "Удалённое управление: ";

TEST_F(RemoteServerTest, StartSaysWhereItListens) {
  ASSERT_TRUE(Start());
  EXPECT_EQ(Protocol(), Lines{kTag + "сервер SCPI запущен на 127.0.0.1:5125"});
  EXPECT_EQ(operatorServices.Beeps(), 0);
}

TEST_F(RemoteServerTest, ANetworkAddressIsWarnedOf) {
  for (const auto& [address, endpoint] :
       {std::pair{"0.0.0.0", "0.0.0.0:5125"}, std::pair{"192.168.1.20", "192.168.1.20:5125"},
        std::pair{"::", "[::]:5125"}}) {
    const size_t from = protocol.Lines().size();
    ASSERT_TRUE(Start(address));
    EXPECT_EQ(Protocol(from), (Lines{kTag + "сервер SCPI запущен на " + endpoint,
                                     kTag + "ВНИМАНИЕ! Сервер доступен из сети на " + endpoint +
                                         " и не проверяет подлинность клиентов"}));
    server.Stop();
  }
  for (const char* loopback : {"127.0.0.2", "::1"}) {
    const size_t from = protocol.Lines().size();
    ASSERT_TRUE(Start(loopback));
    EXPECT_EQ(Protocol(from).size(), 1u) << loopback;
    server.Stop();
  }
}

TEST_F(RemoteServerTest, ARefusedListenIsOneLineAndABeep) {
  network.refuse = true;
  EXPECT_FALSE(Start());
  EXPECT_EQ(Protocol(),
            Lines{kTag + "АВАРИЯ! Сервер SCPI не запущен на 127.0.0.1:5125: Address already "
                         "in use"});
  EXPECT_EQ(operatorServices.Beeps(), 1);
}

TEST_F(RemoteServerTest, CommandsRunInArrivalOrderOverAllClients) {
  ASSERT_TRUE(Start());
  Connect(1);
  Connect(2);
  Receive(1, "MARK 1\n");
  Receive(2, "MARK 2\nMA");
  Receive(1, "MARK 3;*OPC?\r\n");
  Receive(2, "RK 4;*IDN?\n");
  EXPECT_TRUE(ran.empty());  // nothing runs on the network's side
  ui.Pump();
  EXPECT_EQ(ran, (Lines{"127.0.0.1:50001 1", "127.0.0.1:50002 2", "127.0.0.1:50001 3",
                        "127.0.0.1:50002 4"}));
  EXPECT_EQ(network.Sent(1), "1\n");
  EXPECT_EQ(network.Sent(2), "Orbex,Mirel,0," + std::string(kProgramVersion) + "\n");
  EXPECT_EQ(Protocol(1), (Lines{kTag + "подключён клиент 127.0.0.1:50001",
                                kTag + "подключён клиент 127.0.0.1:50002"}));
}

TEST_F(RemoteServerTest, EachClientHasItsOwnErrorQueue) {
  ASSERT_TRUE(Start());
  Connect(1);
  Connect(2);
  Receive(1, "BOGUS\n");
  Receive(2, "SYST:ERR?\n");
  Receive(1, "SYST:ERR?\n");
  ui.Pump();
  EXPECT_EQ(network.Sent(1), "-113,\"Undefined header\"\n");
  EXPECT_EQ(network.Sent(2), "0,\"No error\"\n");
}

TEST_F(RemoteServerTest, AClientBeyondTheLimitGetsAnErrorLineAndIsClosed) {
  ASSERT_TRUE(Start());
  for (ConnectionId id = 1; id <= RemoteServer::kMaxClients + 1; ++id) Connect(id);
  const ConnectionId extra = RemoteServer::kMaxClients + 1;
  Receive(extra, "MARK 9\n");
  ui.Pump();
  EXPECT_TRUE(ran.empty());
  EXPECT_EQ(network.Sent(extra), "-310,\"System error;too many clients, at most 4 are served\"\n");
  EXPECT_EQ(network.Closed(), std::vector<ConnectionId>{extra});
  EXPECT_EQ(Protocol().back(),
            kTag + "отказано клиенту 127.0.0.1:50005, уже подключено клиентов: 4");

  End(1);  // one leaves: the next is taken
  Connect(6);
  Receive(6, "MARK 6\n");
  ui.Pump();
  EXPECT_EQ(ran, Lines{"127.0.0.1:50006 6"});
  EXPECT_EQ(network.Closed(), (std::vector<ConnectionId>{extra, 1}));
}

TEST_F(RemoteServerTest, ALineBeyondTheBoundIsDroppedWithOneError) {
  ASSERT_TRUE(Start());
  Connect(1);
  const std::string chunk(64 * 1024, 'A');
  for (int i = 0; i < 16; ++i) Receive(1, chunk);  // 1 MiB without a line end
  Receive(1, "MARK 1\nSYST:ERR?\nSYST:ERR?\nMARK 2\n");
  ui.Pump();
  EXPECT_EQ(ran, Lines{"127.0.0.1:50001 2"});  // the line end closed the dropped line
  EXPECT_EQ(network.Sent(1),
            "-363,\"Input buffer overrun;a line is longer than 65536 bytes\"\n0,\"No error\"\n");
}

TEST_F(RemoteServerTest, CommandsWaitWhileTheOperatorHasAWindowOpen) {
  ASSERT_TRUE(Start());
  windowOpen = true;
  Connect(1);
  Receive(1, "MARK 1\n");
  Connect(2);  // a client connects meanwhile
  Receive(2, "MARK 2;*OPC?\n");
  ui.Pump();
  EXPECT_TRUE(ran.empty());
  EXPECT_EQ(Protocol().back(), kTag + "подключён клиент 127.0.0.1:50002");
  windowOpen = false;  // the waiting commands ask again by themselves
  ASSERT_TRUE(ui.PumpUntil([this] { return ran.size() == 2; }));
  EXPECT_EQ(ran, (Lines{"127.0.0.1:50001 1", "127.0.0.1:50002 2"}));
  EXPECT_EQ(network.Sent(2), "1\n");
}

TEST_F(RemoteServerTest, QueriesRunWhileTheOperatorHasAWindowOpen) {
  ASSERT_TRUE(Start("127.0.0.1", 1000));
  windowOpen = true;
  Connect(1);
  Connect(2);
  Receive(1, "MARK 1\n*OPC?\n");         // its query waits behind its own command
  Receive(2, "*OPC?;SYST:ERR:COUN?\n");  // queries only: runs at once
  Receive(2, "MARK 2\nSYST:VERS?\n");
  ui.Pump();
  EXPECT_EQ(network.Sent(1), "");
  EXPECT_EQ(network.Sent(2), "1;0\n");
  EXPECT_TRUE(ran.empty());
  clock.Advance(2000);  // a query never fails by the busy time-out; the commands do
  Receive(2, "*ESR?\n");
  ui.Pump();
  EXPECT_EQ(network.Sent(1), "1\n");
  EXPECT_EQ(network.Sent(2), "1;0\n1999.0\n16\n");
  EXPECT_TRUE(ran.empty());
}

TEST_F(RemoteServerTest, ACommandThatWaitedItsBusyTimeFails) {
  ASSERT_TRUE(Start("127.0.0.1", 1000));
  windowOpen = true;
  Connect(1);
  Receive(1, "MARK 1\n");
  ui.Pump();
  clock.Advance(999);
  Receive(1, "MARK 2\n");
  ui.Pump();  // 999 ms: still waiting
  clock.Advance(1);
  Receive(1, "SYST:ERR?\n");
  ui.Pump();  // the first fails, the second has waited 1 ms
  windowOpen = false;
  ASSERT_TRUE(ui.PumpUntil([this] { return !network.Sent(1).empty(); }));
  EXPECT_EQ(ran, Lines{"127.0.0.1:50001 2"});
  EXPECT_EQ(network.Sent(1),
            "-200,\"Execution error;the operator has a window open; the line was not run\"\n");
}

TEST_F(RemoteServerTest, AClientThatLeavesHasItsLinesRunOnce) {
  ASSERT_TRUE(Start());
  windowOpen = true;
  Connect(1);
  Receive(1, "MARK 1;*OPC?\n");
  End(1);
  ui.Pump();
  EXPECT_TRUE(ran.empty());
  EXPECT_TRUE(network.Closed().empty());
  windowOpen = false;
  ASSERT_TRUE(ui.PumpUntil([this] { return !network.Closed().empty(); }));
  ui.Pump();
  EXPECT_EQ(ran, Lines{"127.0.0.1:50001 1"});
  EXPECT_EQ(network.Sent(1), "1\n");  // before the close; the network drops it
  EXPECT_EQ(network.Closed(), std::vector<ConnectionId>{1});
  EXPECT_EQ(Protocol().back(), kTag + "отключён клиент 127.0.0.1:50001");
}

TEST_F(RemoteServerTest, AClientWhoseLinesPileUpIsNotReadUntilTheyRan) {
  ASSERT_TRUE(Start());
  windowOpen = true;
  Connect(1);
  std::string lines;
  for (size_t i = 0; i < RemoteServer::kMaxQueuedLines + 1; ++i) lines += "MARK 7\n";
  Receive(1, lines);
  ui.Pump();
  EXPECT_EQ(network.Receiving(), (std::vector<std::pair<ConnectionId, bool>>{{1, false}}));
  windowOpen = false;
  ASSERT_TRUE(ui.PumpUntil([this] { return ran.size() == RemoteServer::kMaxQueuedLines + 1; }));
  EXPECT_EQ(network.Receiving(),
            (std::vector<std::pair<ConnectionId, bool>>{{1, false}, {1, true}}));
}

TEST_F(RemoteServerTest, ACommandsNestedEventLoopStartsNoOtherCommand) {
  ASSERT_TRUE(Start());
  Connect(1);
  Receive(1, "NEST\nMARK 2\n");
  ui.Pump();
  EXPECT_EQ(ran, (Lines{"nest", "nest end", "127.0.0.1:50001 2", "127.0.0.1:50001 3"}));
}

}  // namespace
}  // namespace mirel::remote
