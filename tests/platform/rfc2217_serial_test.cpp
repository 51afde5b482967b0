#include "platform/rfc2217_serial.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "rfc2217_server.h"
#include "support/eventually.h"
#include "support/fake_endpoint.h"
#include "support/telnet_peer.h"

namespace mirel {
namespace {

using test::Eventually;
using test::ReadBytes;

using Bytes = std::vector<uint8_t>;
using telnet::ComPortCommand;
using test::FakeEndpoint;
using test::TelnetPeer;

std::string UrlOf(uint16_t port) { return "rfc2217://127.0.0.1:" + std::to_string(port); }

bool SameLines(const ModemLines& a, const ModemLines& b) {
  return a.cts == b.cts && a.dsr == b.dsr && a.dcd == b.dcd;
}

// The client against the module emulator's server with a fake endpoint.
class Rfc2217SerialTest : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_NE(server.Port(), 0) << server.LastErrorText();
    ASSERT_TRUE(port.Open()) << port.LastErrorText();
  }

  static uint16_t Started(emu::Rfc2217Server& server) {
    server.Start();
    return server.Port();
  }

  FakeEndpoint endpoint;
  emu::Rfc2217Server server{endpoint};
  Rfc2217Serial port{UrlOf(Started(server))};
};

TEST_F(Rfc2217SerialTest, OpenReportsTheLinesAtOnce) {
  EXPECT_TRUE(port.IsOpen());
  ModemLines lines;
  ASSERT_TRUE(port.GetModemLines(lines));
  EXPECT_TRUE(SameLines(lines, {true, true, true}));
}

TEST_F(Rfc2217SerialTest, LineSettingsReachTheServer) {
  const LineSettings rows[] = {
      {},
      {19200, 7, Parity::Even, StopBits::Two, false, false},
      {115200, 5, Parity::Space, StopBits::OneAndHalf, true, false},
      {2400, 6, Parity::Mark, StopBits::One, false, true},
  };
  for (const LineSettings& settings : rows) {
    ASSERT_TRUE(port.Configure(settings)) << port.LastErrorText();
    const LineSettings seen = server.ClientSettings();
    EXPECT_EQ(seen.baudRate, settings.baudRate);
    EXPECT_EQ(seen.dataBits, settings.dataBits);
    EXPECT_EQ(seen.parity, settings.parity);
    EXPECT_EQ(seen.stopBits, settings.stopBits);
    EXPECT_EQ(seen.dtrOn, settings.dtrOn);
    EXPECT_EQ(seen.rtsCtsFlow, settings.rtsCtsFlow);
  }
}

TEST_F(Rfc2217SerialTest, EveryByteValueTravelsBothWaysAtTheConfiguredRate) {
  LineSettings settings;
  settings.baudRate = 19200;
  ASSERT_TRUE(port.Configure(settings));
  Bytes all;
  for (int byte = 0; byte < 256; ++byte) all.push_back(static_cast<uint8_t>(byte));
  for (const uint8_t byte : all) ASSERT_TRUE(port.WriteByte(byte)) << port.LastErrorText();
  ASSERT_TRUE(endpoint.WaitForReceived(all.size()));
  const auto received = endpoint.ReceivedBytes();
  for (size_t i = 0; i < all.size(); ++i) {
    EXPECT_EQ(received[i], (FakeEndpoint::Received{all[i], 19200})) << i;
  }

  endpoint.QueueForHost(all);
  EXPECT_EQ(ReadBytes(port, all.size()), all);
  EXPECT_EQ(endpoint.LastReadBaudRate(), 19200u);
  int queued = -1;
  EXPECT_TRUE(port.QueuedInput(queued));
  EXPECT_EQ(queued, 0);
}

TEST_F(Rfc2217SerialTest, EchoComesBackByteByByte) {
  endpoint.SetEcho(true);
  for (const uint8_t byte : {uint8_t{'$'}, uint8_t{'S'}, uint8_t{0xFF}, uint8_t{0x0D}}) {
    ASSERT_TRUE(port.WriteByte(byte));
    EXPECT_EQ(ReadBytes(port, 1), Bytes{byte});
  }
}

TEST_F(Rfc2217SerialTest, ModemLinesFollowTheEndpoint) {
  const ModemLines rows[] = {
      {true, false, true}, {false, false, true}, {false, false, false},
      {true, true, false}, {true, true, true},
  };
  for (const ModemLines& lines : rows) {
    endpoint.SetLines(lines);
    ModemLines seen;
    EXPECT_TRUE(Eventually([&] { return port.GetModemLines(seen) && SameLines(seen, lines); }))
        << lines.cts << lines.dsr << lines.dcd;
  }
}

// The reader thread notes each DSR notification as it arrives: the time of a change is when it
// came, however late the owner asks.
TEST_F(Rfc2217SerialTest, TellsEachDsrChangeWithTheTimeItArrived) {
  SteadyClock clock;
  DsrChange change;
  EXPECT_EQ(port.TakeDsrChange(change), DsrReport::NoChange) << "the lines at the opening";
  const auto changeTo = [&](bool dsr, uint32_t& from, uint32_t& seen) {
    from = clock.Ticks();
    endpoint.SetLines({true, dsr, true});
    ModemLines lines;
    ASSERT_TRUE(Eventually([&] { return port.GetModemLines(lines) && lines.dsr == dsr; }));
    seen = clock.Ticks();
  };
  uint32_t offFrom = 0, offSeen = 0, onFrom = 0, onSeen = 0;
  changeTo(false, offFrom, offSeen);
  std::this_thread::sleep_for(std::chrono::milliseconds(30));
  changeTo(true, onFrom, onSeen);
  std::this_thread::sleep_for(std::chrono::milliseconds(200));

  const struct {
    bool on;
    uint32_t from, seen;
  } expected[] = {{false, offFrom, offSeen}, {true, onFrom, onSeen}};
  for (const auto& step : expected) {
    ASSERT_EQ(port.TakeDsrChange(change), DsrReport::Changed);
    const uint32_t at = clock.Ticks() - change.ageMs;
    EXPECT_EQ(change.on, step.on);
    EXPECT_GE(static_cast<int32_t>(at - step.from), -1);
    EXPECT_LE(static_cast<int32_t>(at - step.seen), 1);
  }
  EXPECT_EQ(port.TakeDsrChange(change), DsrReport::NoChange);
  endpoint.SetLines({false, true, true});  // CTS alone
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_EQ(port.TakeDsrChange(change), DsrReport::NoChange);
}

TEST_F(Rfc2217SerialTest, PurgeDropsWhatWaitsOnBothSides) {
  endpoint.QueueForHost({1, 2, 3});
  int queued = -1;
  ASSERT_TRUE(Eventually([&] { return port.QueuedInput(queued) && queued == 3; }));
  ASSERT_TRUE(port.Purge()) << port.LastErrorText();
  EXPECT_EQ(endpoint.Purges(), 1);
  ASSERT_TRUE(port.QueuedInput(queued));
  EXPECT_EQ(queued, 0);
  endpoint.QueueForHost({4});
  EXPECT_EQ(ReadBytes(port, 1), Bytes{4});
}

TEST_F(Rfc2217SerialTest, LostConnectionReadsAsLinesOffAndFailsWrites) {
  endpoint.QueueForHost({7});
  ASSERT_EQ(ReadBytes(port, 1), Bytes{7});
  server.Stop();
  ModemLines lines;
  EXPECT_TRUE(Eventually([&] { return port.GetModemLines(lines) && !lines.dsr; }));
  EXPECT_TRUE(SameLines(lines, {false, false, false}));
  DsrChange change;
  ASSERT_EQ(port.TakeDsrChange(change), DsrReport::Changed) << "the loss drops DSR";
  EXPECT_FALSE(change.on);
  EXPECT_TRUE(port.IsOpen()) << "the owner closes the port";
  EXPECT_FALSE(port.WriteByte(1));
  const std::string error = port.LastErrorText();
  EXPECT_NE(error.find("127.0.0.1:" + std::to_string(server.Port())), std::string::npos) << error;
  EXPECT_NE(error.find("closed"), std::string::npos) << error;
  EXPECT_FALSE(port.Configure({}));
  EXPECT_FALSE(port.Purge());
  EXPECT_EQ(port.LastErrorText(), error);
  port.Close();
  EXPECT_FALSE(port.IsOpen());
  EXPECT_FALSE(port.GetModemLines(lines));
}

// The reader wakes the port's owner when data arrives, when a line changes and when the
// connection is lost.
TEST_F(Rfc2217SerialTest, WakesItsOwnerAsThingsArrive) {
  WakeSignal wake;
  port.Close();
  port.SetWakeSignal(&wake);
  ASSERT_TRUE(Eventually([&] { return !server.ClientConnected(); }));
  ASSERT_TRUE(port.Open()) << port.LastErrorText();
  EXPECT_EQ(port.MsToUnsignalledInput(), kEverythingSignalled);
  const std::vector<std::function<void()>> events = {[&] { endpoint.QueueForHost({7}); },
                                                     [&] {
                                                       endpoint.SetLines({true, false, false});
                                                     },
                                                     [&] { server.Stop(); }};
  for (const auto& event : events) {
    const uint64_t seen = wake.Count();
    event();
    EXPECT_TRUE(Eventually([&] { return wake.Count() != seen; }));
  }
  port.Close();  // before the signal goes
}

TEST_F(Rfc2217SerialTest, ReopensAfterClose) {
  port.Close();
  ASSERT_TRUE(Eventually([&] { return !server.ClientConnected(); }));
  ASSERT_TRUE(port.Open()) << port.LastErrorText();
  endpoint.SetEcho(true);
  ASSERT_TRUE(port.WriteByte('r'));
  EXPECT_EQ(ReadBytes(port, 1), Bytes{'r'});
}

TEST_F(Rfc2217SerialTest, ASecondUserOfThePortIsRefused) {
  Rfc2217Serial second(UrlOf(server.Port()));
  EXPECT_FALSE(second.Open());
  // Closed at once, or reset because the server did not read the request first.
  EXPECT_EQ(
      second.LastErrorText().find("127.0.0.1:" + std::to_string(server.Port()) + ": connection "),
      0u)
      << second.LastErrorText();
  EXPECT_FALSE(second.IsOpen());
}

TEST(Rfc2217SerialClosedTest, EveryCallFailsWithAText) {
  Rfc2217Serial port("rfc2217://127.0.0.1:1");
  ModemLines lines;
  int queued;
  uint8_t byte;
  EXPECT_FALSE(port.GetModemLines(lines));
  EXPECT_FALSE(port.QueuedInput(queued));
  EXPECT_FALSE(port.ReadByte(byte));
  EXPECT_FALSE(port.WriteByte(1));
  EXPECT_FALSE(port.Configure({}));
  EXPECT_FALSE(port.Purge());
  EXPECT_FALSE(port.ClearError());
  EXPECT_EQ(port.LastErrorText(), "127.0.0.1:1: the port is not open");
}

TEST(Rfc2217UrlTest, RecognisesTheScheme) {
  EXPECT_TRUE(IsRfc2217Url("rfc2217://host:1"));
  EXPECT_TRUE(IsRfc2217Url("RFC2217://host:1"));
  EXPECT_FALSE(IsRfc2217Url("/dev/ttyUSB0"));
  EXPECT_FALSE(IsRfc2217Url("rfc2217:/"));
  EXPECT_NE(MakeRfc2217Serial("rfc2217://host:1"), nullptr);
}

TEST(Rfc2217UrlTest, RefusesMalformedAddresses) {
  for (const std::string url :
       {"rfc2217://", "rfc2217://host", "rfc2217://host:", "rfc2217://:4000", "rfc2217://host:0",
        "rfc2217://host:65536", "rfc2217://host:12x", "rfc2217://host:4000/x", "rfc2217://a:b:4000",
        "rfc2217://[::1:4000", "tcp://host:4000"}) {
    Rfc2217Serial port(url);
    EXPECT_FALSE(port.Open()) << url;
    EXPECT_EQ(port.LastErrorText(),
              url + ": not a network serial port address of the form rfc2217://host:port");
  }
}

// The client against a scripted server that runs on its own thread.
class ScriptedServerTest : public testing::Test {
 protected:
  void SetUp() override { listenPort = server.Listen(); }
  void TearDown() override {
    if (script.joinable()) script.join();
  }
  void Run(std::function<void(TelnetPeer&)> steps) {
    script = std::thread([this, steps] {
      if (server.Accept()) steps(server);
    });
  }
  // Accepts the option, then runs the steps.
  void RunAgreed(std::function<void(TelnetPeer&)> steps) {
    Run([steps](TelnetPeer& peer) {
      if (!peer.WaitForEvent("WILL 44")) return;
      peer.SendNegotiation(telnet::kDo, telnet::kOptionComPort);
      steps(peer);
    });
  }

  static Rfc2217Timeouts Short() {
    Rfc2217Timeouts timeouts;
    timeouts.optionAgreed = 300;
    timeouts.firstModemState = 50;
    timeouts.settingsAnswer = 50;
    timeouts.controlLineAnswer = 20;
    timeouts.purgeAnswer = 50;
    return timeouts;
  }

  TelnetPeer server;
  uint16_t listenPort = 0;
  std::thread script;
};

TEST_F(ScriptedServerTest, OpeningRequestsTheOptionsAndTheModemState) {
  std::string events;
  RunAgreed([&](TelnetPeer& peer) {
    peer.WaitForEvent("CP7[]");
    events = peer.Events();
    peer.SendComPort(telnet::ServerCode(ComPortCommand::NotifyModemState), {0x30});
    peer.WaitForClose();
  });
  Rfc2217Serial port(UrlOf(listenPort));
  ASSERT_TRUE(port.Open()) << port.LastErrorText();
  ModemLines lines;
  EXPECT_TRUE(port.GetModemLines(lines));
  EXPECT_TRUE(SameLines(lines, {true, true, false}));
  port.Close();
  script.join();
  EXPECT_EQ(events, "WILL 44,WILL 0,DO 0,WILL 3,DO 3,CP11[bb],CP7[]");
}

TEST_F(ScriptedServerTest, AServerThatRefusesTheOptionIsReported) {
  Run([](TelnetPeer& peer) {
    peer.WaitForEvent("WILL 44");
    peer.SendNegotiation(telnet::kDont, telnet::kOptionComPort);
    peer.WaitForClose();
  });
  Rfc2217Serial port(UrlOf(listenPort));
  EXPECT_FALSE(port.Open());
  EXPECT_FALSE(port.IsOpen());
  EXPECT_NE(port.LastErrorText().find("does not offer serial port control"), std::string::npos)
      << port.LastErrorText();
}

TEST_F(ScriptedServerTest, AServerThatNeverAnswersTimesOut) {
  Run([](TelnetPeer& peer) { peer.WaitForClose(); });
  Rfc2217Serial port(UrlOf(listenPort), Short());
  EXPECT_FALSE(port.Open());
  EXPECT_NE(port.LastErrorText().find("does not offer"), std::string::npos) << port.LastErrorText();
}

TEST_F(ScriptedServerTest, CarriesOnWithoutAnswersAServerDoesNotGive) {
  RunAgreed([](TelnetPeer& peer) {
    peer.SendNegotiation(telnet::kWill, telnet::kOptionEcho);  // refused, and no loop follows
    peer.WaitForClose();
  });
  Rfc2217Serial port(UrlOf(listenPort), Short());
  ASSERT_TRUE(port.Open()) << port.LastErrorText();
  ModemLines lines{true, true, true};
  EXPECT_TRUE(port.GetModemLines(lines));
  EXPECT_TRUE(SameLines(lines, {false, false, false})) << "no notification yet: lines off";
  EXPECT_TRUE(port.Configure({})) << port.LastErrorText();
  EXPECT_TRUE(port.Purge()) << port.LastErrorText();
  port.Close();
}

TEST_F(ScriptedServerTest, WritingAfterTheServerLeftFailsWithoutASignal) {
  std::atomic<bool> opened{false};
  RunAgreed([&](TelnetPeer& peer) {
    peer.WaitForEvent("CP7[]");
    Eventually([&] { return opened.load(); });  // leave only once the open is over
    peer.Close();  // an orderly close: the next writes meet a reset, then a broken pipe
  });
  Rfc2217Serial port(UrlOf(listenPort), Short());
  const bool open = port.Open();
  opened = true;
  script.join();
  ASSERT_TRUE(open) << port.LastErrorText();
  EXPECT_TRUE(Eventually([&] { return !port.WriteByte(1); }));
  EXPECT_EQ(port.LastErrorText().find("127.0.0.1:" + std::to_string(listenPort) + ": connection "),
            0u)
      << port.LastErrorText();
  ModemLines lines{true, true, true};
  EXPECT_TRUE(port.GetModemLines(lines));
  EXPECT_TRUE(SameLines(lines, {false, false, false}));
}

TEST_F(ScriptedServerTest, ASettingTheServerChangedFailsTheConfiguration) {
  RunAgreed([](TelnetPeer& peer) {
    peer.WaitForEvent("CP1[00 00 4b 00]");
    peer.SendComPort(telnet::ServerCode(ComPortCommand::SetBaudRate), {0, 0, 0x25, 0x80});
    peer.WaitForClose();
  });
  Rfc2217Serial port(UrlOf(listenPort), Short());
  ASSERT_TRUE(port.Open()) << port.LastErrorText();
  LineSettings settings;
  settings.baudRate = 19200;
  EXPECT_FALSE(port.Configure(settings));
  EXPECT_EQ(port.LastErrorText(), "127.0.0.1:" + std::to_string(listenPort) +
                                      ": the server set the bit rate to 9600 instead of 19200");
  port.Close();
}

TEST_F(ScriptedServerTest, DataSentBeforeThePurgeAnswerIsDropped) {
  RunAgreed([](TelnetPeer& peer) {
    peer.Send({'a'});
    peer.WaitForEvent("CP12[03]");
    Bytes wire = {'b', telnet::kIac, telnet::kIac};
    telnet::AppendComPort(wire, telnet::ServerCode(ComPortCommand::PurgeData),
                          Bytes{telnet::kPurgeBoth});
    wire.push_back('c');
    peer.Send(wire);
    peer.WaitForClose();
  });
  Rfc2217Serial port(UrlOf(listenPort), Short());
  ASSERT_TRUE(port.Open()) << port.LastErrorText();
  ASSERT_TRUE(port.Purge());
  EXPECT_EQ(ReadBytes(port, 1), Bytes{'c'});
  port.Close();
}

TEST(Rfc2217SerialConnectTest, ARefusedConnectionNamesTheAddress) {
  uint16_t unused;
  {
    TelnetPeer listener;
    unused = listener.Listen();  // free until the listener closes
  }
  Rfc2217Serial port(UrlOf(unused));
  EXPECT_FALSE(port.Open());
  EXPECT_EQ(port.LastErrorText(),
            "127.0.0.1:" + std::to_string(unused) + ": cannot connect: Connection refused");
}

}  // namespace
}  // namespace mirel
