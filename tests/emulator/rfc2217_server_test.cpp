/*
 * Runs the server on a real TCP port between a fake endpoint and a raw Telnet client, and checks
 * what comes out on both sides. The client records each reply as text, such as WILL 44 or
 * CP107[b0] with the value in hex, so comparing one string checks content, order and the absence
 * of further replies. Most tests first agree on the option with ConnectAndAgree, which clears the
 * record. Those that expect silence or read the server's state then call Sync, whose answer shows
 * that everything sent earlier has been handled.
 */
#include "rfc2217_server.h"

#include <gtest/gtest.h>

#include <chrono>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "platform/telnet_codec.h"
#include "support/fake_endpoint.h"
#include "support/telnet_peer.h"

namespace mirel::emu {
namespace {

using Bytes = std::vector<uint8_t>;
using telnet::ComPortCommand;
using test::FakeEndpoint;
using test::TelnetPeer;

// SendComPort takes a plain number, because one test also sends codes that are not client
// commands.
constexpr uint8_t Code(ComPortCommand command) { return static_cast<uint8_t>(command); }

// A served endpoint with all lines on and one raw Telnet client.
class ServerTest : public testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(server.Start()) << server.LastErrorText(); }

  // Connects and agrees to the Com Port option; leaves the events empty.
  void ConnectAndAgree() {
    ASSERT_TRUE(client.Connect(server.Port()));
    client.SendNegotiation(telnet::kWill, telnet::kOptionComPort);
    // The modem state arrives once the option is agreed, so it marks the end of the negotiation.
    // With all lines on it is 0x80 for DCD, 0x20 for DSR and 0x10 for CTS, together b0. Clearing
    // the events before it arrived would leave it in the next comparison.
    ASSERT_TRUE(client.WaitForEvent("CP107[b0]")) << client.Events();
    client.ClearEvents();
  }

  // Asks for the line state, which every server answers, and waits for that answer: whatever
  // came before it was the server's reaction to what was sent before.
  void Sync() {
    client.SendComPort(Code(ComPortCommand::NotifyLineState), {});
    ASSERT_TRUE(client.WaitForEvent("CP106[00]")) << client.Events();
  }

  // The order matters for the teardown: members are destroyed in reverse, so the client goes
  // first, then the server, and the endpoint the server was given outlives both.
  FakeEndpoint endpoint;
  Rfc2217Server server{endpoint};
  TelnetPeer client;
};

struct AgreementCase {
  const char* name;
  uint8_t verb;
  std::string events;
};
void PrintTo(const AgreementCase& row, std::ostream* out) { *out << row.name; }

class ServerAgreementTest : public ServerTest, public testing::WithParamInterface<AgreementCase> {};

TEST_P(ServerAgreementTest, OffersTheOptionAndReportsTheLinesOnceAgreed) {
  ASSERT_TRUE(client.Connect(server.Port()));
  ASSERT_TRUE(client.WaitForEvent("WILL 44"));
  client.SendNegotiation(GetParam().verb, telnet::kOptionComPort);
  ASSERT_TRUE(client.WaitForEvent("CP107[b0]")) << client.Events();
  // The whole exchange counts, not just its end. A client's WILL is a new offer and gets a DO. A
  // client's DO only accepts the WILL the server has already sent, so no further verb may follow.
  EXPECT_EQ(client.Events(), GetParam().events);
  EXPECT_TRUE(server.ClientConnected());
}

INSTANTIATE_TEST_SUITE_P(
    Ways, ServerAgreementTest,
    testing::Values(AgreementCase{"ClientWill", telnet::kWill, "WILL 44,DO 44,CP107[b0]"},
                    AgreementCase{"ClientDo", telnet::kDo, "WILL 44,CP107[b0]"}),
    [](const testing::TestParamInfo<AgreementCase>& info) { return info.param.name; });

TEST_F(ServerTest, RefusesOptionsItDoesNotServe) {
  ASSERT_TRUE(client.Connect(server.Port()));
  client.SendNegotiation(telnet::kDo, telnet::kOptionEcho);
  client.SendNegotiation(telnet::kWill, 24);
  // Sent last on purpose: this option is accepted, and its WILL 0 shows that the two requests
  // before it have been dealt with. A refusal answers DO with WONT and WILL with DONT.
  client.SendNegotiation(telnet::kDo, telnet::kOptionBinary);
  ASSERT_TRUE(client.WaitForEvent("WILL 0"));
  EXPECT_EQ(client.Events(), "WILL 44,WONT 1,DONT 24,WILL 0");
}

struct AnswerCase {
  const char* name;
  ComPortCommand command;
  Bytes value;
  std::string answer;  // empty: no answer is due
  int purges;
};
void PrintTo(const AnswerCase& row, std::ostream* out) { *out << row.name; }

class ServerAnswerTest : public ServerTest, public testing::WithParamInterface<AnswerCase> {};

TEST_P(ServerAnswerTest, AnswersWithTheValueInForce) {
  ConnectAndAgree();
  client.SendComPort(Code(GetParam().command), GetParam().value);
  Sync();
  // The CP106[00] from Sync closes every expected string. For a command that gets no answer it
  // stands alone, which proves the silence without waiting for a timeout.
  const std::string expected =
      GetParam().answer.empty() ? "CP106[00]" : GetParam().answer + ",CP106[00]";
  EXPECT_EQ(client.Events(), expected);
  EXPECT_EQ(endpoint.Purges(), GetParam().purges);
}

// Builds the expected answer from the text itself, byte by byte in hex, with no length or end byte
// around it.
std::string SignatureAnswer() {
  const std::string text = "Pelta module emulator";
  return "CP100[" + test::HexBytes(Bytes(text.begin(), text.end())) + "]";
}

// Each case has a fresh server, so a query shows the starting value: 00 00 25 80 is 9600, high
// byte first. A value out of range is answered with the one kept, as data size 9 with 08. Control
// queries get the code of the current state, so 7 brings 09 for DTR off. Purging only the transmit
// side is confirmed but does not reach the endpoint.
INSTANTIATE_TEST_SUITE_P(
    Commands, ServerAnswerTest,
    testing::Values(
        AnswerCase{"Signature", ComPortCommand::Signature, {}, SignatureAnswer(), 0},
        AnswerCase{"ClientSignatureNotAnswered", ComPortCommand::Signature, {'x'}, "", 0},
        AnswerCase{
            "BaudRate", ComPortCommand::SetBaudRate, {0, 0, 0x4B, 0}, "CP101[00 00 4b 00]", 0},
        AnswerCase{
            "BaudRateQuery", ComPortCommand::SetBaudRate, {0, 0, 0, 0}, "CP101[00 00 25 80]", 0},
        AnswerCase{"BaudRateOfWrongLength", ComPortCommand::SetBaudRate, {0x4B, 0}, "", 0},
        AnswerCase{"DataSize", ComPortCommand::SetDataSize, {7}, "CP102[07]", 0},
        AnswerCase{"DataSizeQuery", ComPortCommand::SetDataSize, {0}, "CP102[08]", 0},
        AnswerCase{
            "DataSizeOutOfRangeKeepsValue", ComPortCommand::SetDataSize, {9}, "CP102[08]", 0},
        AnswerCase{"Parity", ComPortCommand::SetParity, {telnet::kParityEven}, "CP103[03]", 0},
        AnswerCase{"ParityOutOfRangeKeepsValue", ComPortCommand::SetParity, {9}, "CP103[01]", 0},
        AnswerCase{"StopSize", ComPortCommand::SetStopSize, {telnet::kStopTwo}, "CP104[02]", 0},
        AnswerCase{"StopSizeQuery", ComPortCommand::SetStopSize, {0}, "CP104[01]", 0},
        AnswerCase{"HardwareFlow", ComPortCommand::SetControl, {3}, "CP105[03]", 0},
        AnswerCase{"FlowQuery", ComPortCommand::SetControl, {0}, "CP105[01]", 0},
        AnswerCase{"DtrOn", ComPortCommand::SetControl, {8}, "CP105[08]", 0},
        AnswerCase{"DtrQuery", ComPortCommand::SetControl, {7}, "CP105[09]", 0},
        AnswerCase{"RtsOn", ComPortCommand::SetControl, {11}, "CP105[0b]", 0},
        AnswerCase{"RtsQuery", ComPortCommand::SetControl, {10}, "CP105[0c]", 0},
        AnswerCase{"BreakQuery", ComPortCommand::SetControl, {4}, "CP105[06]", 0},
        AnswerCase{"ModemStatePoll", ComPortCommand::NotifyModemState, {}, "CP107[b0]", 0},
        AnswerCase{"LineStateMask", ComPortCommand::SetLineStateMask, {0x10}, "CP110[10]", 0},
        AnswerCase{"ModemStateMask", ComPortCommand::SetModemStateMask, {0x30}, "CP111[30]", 0},
        AnswerCase{"PurgeReceive", ComPortCommand::PurgeData, {1}, "CP112[01]", 1},
        AnswerCase{"PurgeTransmit", ComPortCommand::PurgeData, {2}, "CP112[02]", 0},
        AnswerCase{"PurgeBoth", ComPortCommand::PurgeData, {3}, "CP112[03]", 1},
        AnswerCase{"PurgeUnknown", ComPortCommand::PurgeData, {7}, "", 0},
        AnswerCase{"FlowSuspendNotAnswered", ComPortCommand::FlowControlSuspend, {}, "", 0}),
    [](const testing::TestParamInfo<AnswerCase>& info) { return info.param.name; });

TEST_F(ServerTest, UnknownCommandsAreIgnored) {
  ConnectAndAgree();
  client.SendComPort(42, {1, 2});
  // The right payload under the server's own reply code, 101 instead of 1. The rate of 9600
  // checked below shows that it was not taken for a request.
  client.SendComPort(telnet::ServerCode(ComPortCommand::SetBaudRate), {0, 0, 0x4B, 0});
  Sync();
  EXPECT_EQ(client.Events(), "CP106[00]");
  EXPECT_EQ(server.ClientSettings().baudRate, 9600u);
}

TEST_F(ServerTest, KeepsTheClientsLineSettings) {
  ConnectAndAgree();
  // The four bytes are 0x0001C200, high byte first, which is 115200.
  client.SendComPort(Code(ComPortCommand::SetBaudRate), {0, 0x01, 0xC2, 0x00});
  client.SendComPort(Code(ComPortCommand::SetDataSize), {7});
  client.SendComPort(Code(ComPortCommand::SetParity), {telnet::kParityOdd});
  client.SendComPort(Code(ComPortCommand::SetStopSize), {telnet::kStopOneAndHalf});
  client.SendComPort(Code(ComPortCommand::SetControl), {telnet::kControlHardwareFlow});
  // Uses the same command as the flow setting before it, but for a different line. Both must hold
  // at the end, so the second may not replace the first.
  client.SendComPort(Code(ComPortCommand::SetControl), {telnet::kControlDtrOn});
  Sync();
  const LineSettings settings = server.ClientSettings();
  EXPECT_EQ(settings.baudRate, 115200u);
  EXPECT_EQ(settings.dataBits, 7);
  EXPECT_EQ(settings.parity, Parity::Odd);
  EXPECT_EQ(settings.stopBits, StopBits::OneAndHalf);
  EXPECT_TRUE(settings.rtsCtsFlow);
  EXPECT_TRUE(settings.dtrOn);
}

TEST_F(ServerTest, DataKeepsItsPlaceAroundABitRateChange) {
  ConnectAndAgree();
  // Everything goes out in one write, so the rate change sits between data bytes in the same
  // stream. A data byte of 0xFF is doubled on the wire and must reach the endpoint once, 'A' and
  // its 0xFF at 9600, the bytes after the command at 19200.
  Bytes wire = {'A', telnet::kIac, telnet::kIac};
  telnet::AppendComPort(wire, ComPortCommand::SetBaudRate, telnet::BaudRateValue(19200));
  wire.insert(wire.end(), {'B', telnet::kIac, telnet::kIac});
  client.Send(wire);
  ASSERT_TRUE(endpoint.WaitForReceived(4));
  const std::vector<FakeEndpoint::Received> expected = {
      {'A', 9600}, {0xFF, 9600}, {'B', 19200}, {0xFF, 19200}};
  EXPECT_EQ(endpoint.ReceivedBytes(), expected);

  endpoint.QueueForHost({0x01, 0xFF, 0x02, 0xFF});
  ASSERT_TRUE(client.WaitForData(4));
  EXPECT_EQ(client.Data(), Bytes({0x01, 0xFF, 0x02, 0xFF}));
  EXPECT_EQ(endpoint.LastReadBaudRate(), 19200u);
}

TEST_F(ServerTest, HoldsDataWhileTheClientSuspendsTheFlow) {
  ConnectAndAgree();
  client.SendComPort(Code(ComPortCommand::FlowControlSuspend), {});
  // Without this wait the server could pick up the two bytes before it has seen the suspend
  // command.
  Sync();
  endpoint.QueueForHost({'x', 'y'});
  client.ReadFor(50);
  EXPECT_TRUE(client.Data().empty());
  // The bytes are held back in the endpoint: the server has not read them out, so nothing is lost
  // while the flow is stopped.
  EXPECT_EQ(endpoint.HostQueued(), 2);
  client.SendComPort(Code(ComPortCommand::FlowControlResume), {});
  ASSERT_TRUE(client.WaitForData(2));
  EXPECT_EQ(client.Data(), Bytes({'x', 'y'}));
}

TEST_F(ServerTest, NotifiesLineChangesWithTheirDeltasThroughTheMask) {
  ConnectAndAgree();
  // DSR leaves the value and its change bit joins it: b0 - 20 + 02 = 92 in hex.
  endpoint.SetLines({true, false, true});  // DSR drops
  ASSERT_TRUE(client.WaitForEvent("CP107[92]")) << client.Events();
  client.SendComPort(Code(ComPortCommand::SetModemStateMask),
                     {telnet::kModemDsr | telnet::kModemDeltaDsr});
  ASSERT_TRUE(client.WaitForEvent("CP111[22]"));
  // The new mask 22 lets only DSR and its change bit through, and DSR was already off, so this
  // change brings no notification. Sync puts its answer into the events at the place where a wrong
  // one would show.
  endpoint.SetLines({false, false, false});  // CTS and DCD are masked out
  Sync();
  endpoint.SetLines({false, true, false});
  ASSERT_TRUE(client.WaitForEvent("CP107[22]")) << client.Events();
  // A poll after the notification gives 20, not 22: the change bit was used up when the change was
  // reported.
  client.SendComPort(Code(ComPortCommand::NotifyModemState), {});
  ASSERT_TRUE(client.WaitForEvent("CP107[20]")) << client.Events();
  EXPECT_EQ(client.Events(), "CP107[92],CP111[22],CP106[00],CP107[22],CP107[20]");
}

TEST_F(ServerTest, NoModemStateBeforeTheOptionIsAgreed) {
  ASSERT_TRUE(client.Connect(server.Port()));
  endpoint.SetLines({true, false, true});
  // This command is answered even without the agreement, so its reply marks the point by which a
  // modem state would have been sent.
  client.SendComPort(Code(ComPortCommand::NotifyLineState), {});
  ASSERT_TRUE(client.WaitForEvent("CP106[00]"));
  EXPECT_EQ(client.Events(), "WILL 44,CP106[00]");
}

TEST_F(ServerTest, ServesOneClientAtATime) {
  ConnectAndAgree();
  TelnetPeer second;
  ASSERT_TRUE(second.Connect(server.Port()));
  EXPECT_TRUE(second.WaitForClose());
  // The connection is accepted and then closed without a single byte of negotiation, so not even
  // WILL 44 is seen.
  EXPECT_EQ(second.Events(), "");

  Bytes hello = {'h'};
  client.Send(hello);
  ASSERT_TRUE(endpoint.WaitForReceived(1)) << "the first client is still served";
  client.Close();

  TelnetPeer third;
  // Bounds the retries, each of which waits up to one second for the offer, so a server that stays
  // occupied fails the test instead of hanging it.
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  bool served = false;
  while (!served && std::chrono::steady_clock::now() < end) {
    // The server may not have seen the first client leave yet; then it refuses this one too.
    ASSERT_TRUE(third.Connect(server.Port()));
    served = third.WaitForEvent("WILL 44", 1000);
  }
  EXPECT_TRUE(served);
}

TEST_F(ServerTest, StopClosesTheClientAndFreesThePort) {
  ConnectAndAgree();
  // Remembered so that the same port can be tried again after Stop: first to see that nobody
  // listens there, then to start the same server object on it once more.
  const uint16_t port = server.Port();
  server.Stop();
  EXPECT_TRUE(client.WaitForClose());
  EXPECT_FALSE(server.ClientConnected());
  EXPECT_FALSE(TelnetPeer().Connect(port));
  ASSERT_TRUE(server.Start("127.0.0.1", port)) << server.LastErrorText();
  ASSERT_TRUE(client.Connect(port));
  EXPECT_TRUE(client.WaitForEvent("WILL 44"));
}

TEST(ServerStartTest, ReportsWhyItCannotListen) {
  FakeEndpoint endpoint;
  Rfc2217Server first(endpoint);
  ASSERT_TRUE(first.Start());
  const struct {
    std::string address;
    uint16_t port;
    std::string error;
  } rows[] = {
      {"127.0.0.1", first.Port(), "Address already in use"},
      {"192.0.2.1", 0, "Cannot assign requested address"},  // not an address of this machine
  };
  for (const auto& row : rows) {
    Rfc2217Server server(endpoint);
    EXPECT_FALSE(server.Start(row.address, row.port));
    // Searches for a part of the message, since the text also names the address. The wording is
    // that of the Linux system errors, so it depends on the platform.
    EXPECT_NE(server.LastErrorText().find(row.error), std::string::npos) << server.LastErrorText();
    EXPECT_NE(server.LastErrorText().find(row.address), std::string::npos);
  }
  EXPECT_FALSE(first.Start()) << "already serving";
}

}  // namespace
}  // namespace mirel::emu
