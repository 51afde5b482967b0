// The port object and the module exchange over a network serial port, against an emulated module
// served the way pelta-emu serves it (RFC 2217 on the loop-back interface), in real time.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "link/module_link.h"
#include "pelta_module.h"
#include "rfc2217_server.h"
#include "support/eventually.h"
#include "support/rig.h"

namespace mirel {
namespace {

using Kinds = std::vector<emu::ReceiptKind>;
using test::Eventually;

Kinds KindsOf(const emu::PeltaModule& module) {
  Kinds kinds;
  for (const emu::Receipt& receipt : module.Receipts()) kinds.push_back(receipt.kind);
  return kinds;
}

class NetworkLinkTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Comes first because the device address below contains the port number the server got. A
    // failed assertion here also keeps the test body from running.
    ASSERT_TRUE(server.Start()) << server.LastErrorText();
    // Channel A's link: COM1 is the served module.
    rig = std::make_unique<test::Rig>(test::RigOptions{
        .clock = test::RigClock::kSteady,
        .devices = {{"COM1", "rfc2217://127.0.0.1:" + std::to_string(server.Port())}}});
  }

  // Opens A's port at speed and identifies its module.
  void OpenAndIdentify(int32_t speed) {
    rig->link.Port[0] = std::make_unique<SIM>(rig->services, 1, speed);
    // A failed open leaves its cause as the last protocol line. That line is read only on failure,
    // which matters because a good open writes none.
    ASSERT_TRUE(rig->link.Port[0]->IsOpen()) << rig->protocol.Lines().back();
    ASSERT_EQ(rig->link.IdentifyModule(0), 1);
  }
  SIM& Port() { return *rig->link.Port[0]; }

  // The order of these members matters: the module takes the clock and the server takes the
  // module. The rig comes last, so it is destroyed first and its port closes while the server is
  // still there.
  SteadyClock clock;
  emu::PeltaModule module{clock};
  emu::Rfc2217Server server{module};
  std::unique_ptr<test::Rig> rig;
};

class NetworkSpeedTest : public NetworkLinkTest, public ::testing::WithParamInterface<int32_t> {};

TEST_P(NetworkSpeedTest, IdentifiesAtTheNegotiatedSpeedAndCommandsWaitForTheReadyByte) {
  const int32_t speed = GetParam();
  OpenAndIdentify(speed);
  // The speed is checked at both ends: what the client set through RFC 2217, and what the module
  // took from the speed request. If they differed, no byte would be readable on a real line.
  EXPECT_EQ(server.ClientSettings().baudRate, static_cast<uint32_t>(speed));
  EXPECT_EQ(module.State().bitRate, static_cast<uint32_t>(speed));
  EXPECT_EQ(std::vector<uint8_t>(rig->link.ModuleInfo[0].begin(), rig->link.ModuleInfo[0].end()),
            emu::IdentificationBlock(emu::ModuleIdentity{}));

  // Back to back: the second frame waits for the module's ready byte after the first.
  const uint16_t relays[] = {17, 120};
  const uint16_t shutdown[] = {11};
  EXPECT_EQ(rig->link.SendModuleCommand(relays, 4, 0), 4);
  EXPECT_EQ(rig->link.SendModuleCommand(shutdown, 2, 0), 2);
  // Sending returns before the bytes have crossed the network and been decoded, so what the module
  // received can only be awaited.
  ASSERT_TRUE(Eventually([&] { return module.Commands().size() == 2; }));
  EXPECT_EQ(module.Commands()[0].words, (std::vector<uint16_t>{17, 120}));
  EXPECT_EQ(module.Commands()[1].words, (std::vector<uint16_t>{11}));
  // The second word of the command with code 17 is what the module keeps as its relay code.
  EXPECT_EQ(module.State().RelayCode, 120);

  // At line speed a command takes at least its bytes' time on the wire before its ready byte.
  const std::vector<uint16_t> longCommand(50, 0x4141);  // 100 bytes that need no coding
  // Waits for the ready byte after the shutdown frame, so that the rest of that frame's time on
  // the wire does not count in the measurement.
  ASSERT_EQ(rig->link.WaitModuleReady(0), 1);
  const uint32_t sent = clock.Ticks();
  ASSERT_EQ(rig->link.SendModuleCommand(longCommand.data(), 100, 0), 100);
  ASSERT_EQ(rig->link.WaitModuleReady(0), 1);
  // The 100 bytes plus start and end signal, at 10 bits each (start, eight data, stop). 103 bytes
  // make 1030 bits, which is 107 ms at 9600, 53 at 19200 and 8 at 115200. The division rounds
  // down, so the limit is never too strict.
  const uint32_t wireMs = (100 + 2 + 1) * 10 * 1000 / static_cast<uint32_t>(speed);
  EXPECT_GE(clock.Ticks() - sent, wireMs);

  Port().ClosePort();
  // The escape arrives some time after ClosePort has returned. The list cannot be empty here, as
  // the link check is already in it.
  ASSERT_TRUE(Eventually([&] { return KindsOf(module).back() == emu::ReceiptKind::EscapeZ; }));
  Kinds expected = {emu::ReceiptKind::LinkCheck, emu::ReceiptKind::Frame, emu::ReceiptKind::Frame,
                    emu::ReceiptKind::Frame, emu::ReceiptKind::EscapeZ};
  // The port opens at 9600, so only another speed needs a request, and it precedes the link check.
  if (speed != 9600) expected.insert(expected.begin(), emu::ReceiptKind::SpeedRequest);
  EXPECT_EQ(KindsOf(module), expected);
  // The one line is that of the close. A successful open and the commands write nothing.
  EXPECT_EQ(rig->protocol.Lines().size(), 1u);
  EXPECT_TRUE(rig->operatorServices.Messages().empty());
}

INSTANTIATE_TEST_SUITE_P(Speeds, NetworkSpeedTest, ::testing::Values(9600, 19200, 115200));

TEST_F(NetworkLinkTest, ModemLinesFollowThePulledCableAndThePowerFailure) {
  OpenAndIdentify(19200);
  struct Step {
    const char* name;
    std::function<void()> act;
    bool cts, dsr, dcd;
  };
  // Each step starts from the state the one before it left, so the order counts. A pulled cable
  // and a failed power supply both drop CTS and DSR, and only DCD tells them apart.
  const Step steps[] = {
      {"cable pulled", [&] { module.UnplugCable(); }, false, false, false},
      {"cable plugged", [&] { module.PlugCable(); }, true, true, false},
      {"power failed", [&] { module.FailPower(); }, false, false, true},
      {"power back", [&] { module.RestorePower(); }, true, true, false},
  };
  for (const Step& step : steps) {
    step.act();
    EXPECT_TRUE(Eventually([&] {
      return Port().GetCTS() == step.cts && Port().GetDSR() == step.dsr &&
             Port().GetDCD() == step.dcd;
    })) << step.name;
    // Asked only after the lines have settled, so the status of a receive step must agree with the
    // line just read.
    EXPECT_EQ((Port().SIOGetch() & kStatusDsrOff) != 0, !step.dsr) << step.name;
  }
  EXPECT_TRUE(rig->operatorServices.Messages().empty());
}

TEST_F(NetworkLinkTest, AModuleThatStopsAnsweringFailsTheNextCommand) {
  OpenAndIdentify(19200);
  // Switched off after the identification, which leaves the ready signal set. That is why the
  // first command still succeeds.
  module.SetReadyAnswers(false);
  const uint16_t relays[] = {17, 121};
  EXPECT_EQ(rig->link.SendModuleCommand(relays, 4, 0), 4) << "ready since the negotiation";
  EXPECT_EQ(rig->link.SendModuleCommand(relays, 4, 0), 0) << "no ready byte came after it";
  // The first frame did reach the module, while the second was never written.
  ASSERT_TRUE(Eventually([&] { return module.Commands().size() == 1; }));
}

}  // namespace
}  // namespace mirel
