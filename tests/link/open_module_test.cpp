// Opening a module's port: every open result, with what goes on the wire, the protocol lines and
// the message boxes it leaves.
#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "link/sim.h"
#include "support/module_wire.h"
#include "support/rig.h"

namespace mirel {
namespace {

using Bytes = std::vector<uint8_t>;
using test::Rig;
using test::ScriptedSerial;
using test::SerialCall;
using test::operator+;

// Scripted as the error text of the failing calls, and expected unchanged in each message box.
constexpr const char* kFailure = "A device attached to the system is not functioning.";
// Sent when an open fails after the module was found switched on and connected, so it closes the
// expected bytes of those cases.
const Bytes kEscape = {0x1B, 0x5A};

struct OpenCase {
  const char* name;
  int32_t speed;
  // Scripts the port before it is opened: its replies, its lines or the call that fails.
  std::function<void(ScriptedSerial&)> module;
  int code;
  // Everything written during the open, including the escape of a failed one.
  Bytes written;
  std::vector<std::string> lines;
  std::vector<std::string> captions;
};
void PrintTo(const OpenCase& c, std::ostream* os) { *os << c.name; }

// Follows the line with the cause whenever a port that did open is closed again. NoPort has
// nothing to close and lacks it.
const std::string kDeinit = "COM3: Канал деинициализирован";
// Shared by a missing and a wrong echo, so the protocol does not tell these two apart. Only the
// returned code does.
const std::string kRestart = "COM3: отказ устройства - требуется перезапуск";

class OpenModuleTest : public ::testing::TestWithParam<OpenCase> {};

TEST_P(OpenModuleTest, ReturnsTheCodeOfTheCause) {
  const OpenCase& c = GetParam();
  Rig rig;
  SIM sim(rig.services, 3, c.speed);  // no port COM3 yet: the construction opens nothing
  // The port is added after the construction, so that the test can call OpenModule itself and see
  // its code, which a constructor cannot return.
  c.module(rig.ports.Add("COM3"));
  EXPECT_EQ(sim.OpenModule(), c.code);
}

TEST_P(OpenModuleTest, ConstructionReportsTheFailureAndClosesThePort) {
  const OpenCase& c = GetParam();
  Rig rig;
  ScriptedSerial& serial = rig.ports.Add("COM3");
  // Here the script has to be in place first, because the constructor opens the port.
  c.module(serial);
  SIM sim(rig.services, 3, c.speed);

  EXPECT_EQ(serial.Written(), c.written);
  EXPECT_EQ(test::ProtocolTexts(rig.protocol), c.lines);
  EXPECT_EQ(rig.Captions(), c.captions);
  for (const auto& message : rig.operatorServices.Messages()) EXPECT_EQ(message.text, kFailure);
  EXPECT_EQ(sim.IsOpen(), c.code == kOpenOk);
  // The port's error state is cleared once after a system error and for no other result.
  EXPECT_EQ(serial.Calls(SerialCall::ClearError), c.code == kOpenSystemError ? 1 : 0);
  // A finished negotiation is what sets the first ready signal. After a failed open the bit must
  // stay off, or a command would be let through.
  EXPECT_EQ(sim.SIOGetch() & kStatusReady, c.code == kOpenOk ? kStatusReady : 0);
}

// At 9600 no speed is requested, and the echo of this one byte is the whole negotiation.
const auto kAnswersLinkCheck = [](ScriptedSerial& s) { s.Reply({0x0D}, {0x0D}); };
// '4' is the code of 19200. The module repeats the request, then the port changes its speed, then
// the link check follows.
const auto kAnswers19200 = [](ScriptedSerial& s) {
  s.Reply({'$', 'S', '4'}, {'$', 'S', '4'});
  s.Reply({0x0D}, {0x0D});
};

// The cases follow the order of the open: the port, DSR, CTS, the speed request and the link
// check. What was written shows how far each one got. With a line off nothing is sent, not even
// the escape. The speed 14400 has no code, so the escape is the only thing written, although the
// module would have answered the link check.
INSTANTIATE_TEST_SUITE_P(
    Results, OpenModuleTest,
    ::testing::Values(
        OpenCase{"OkAt9600", 9600, kAnswersLinkCheck, kOpenOk, {0x0D}, {}, {}},
        OpenCase{"OkAt19200", 19200, kAnswers19200, kOpenOk, {'$', 'S', '4', 0x0D}, {}, {}},
        OpenCase{"NoPort",
                 9600,
                 [](ScriptedSerial& s) { s.Fail(SerialCall::Open, kFailure); },
                 kOpenNoPort,
                 {},
                 {"COM3: отсутствует"},
                 {"LastError - Init_bad_handle"}},
        OpenCase{"DsrOff",
                 9600,
                 [](ScriptedSerial& s) { s.SetLines(true, false); },
                 kOpenDeviceOff,
                 {},
                 {"COM3: устройство выключено", kDeinit},
                 {}},
        OpenCase{"CtsOff",
                 9600,
                 [](ScriptedSerial& s) { s.SetLines(false, true); },
                 kOpenDeviceDisconnected,
                 {},
                 {"COM3: устройство отключено", kDeinit},
                 {}},
        OpenCase{"NoLinkCheckEcho",
                 9600,
                 [](ScriptedSerial&) {},
                 kOpenNoEcho,
                 Bytes{0x0D} + kEscape,
                 {kRestart, kDeinit},
                 {}},
        OpenCase{"NoSpeedEcho",
                 19200,
                 [](ScriptedSerial&) {},
                 kOpenNoEcho,
                 Bytes{'$', 'S', '4'} + kEscape,
                 {kRestart, kDeinit},
                 {}},
        OpenCase{"WrongSpeedCodeEcho",
                 19200,
                 [](ScriptedSerial& s) {
                   // An echo of full length whose code differs in the last byte, '5' for '4'.
                   s.Reply({'$', 'S', '4'}, {'$', 'S', '5'});
                 },
                 kOpenWrongEcho,
                 Bytes{'$', 'S', '4'} + kEscape,
                 {kRestart, kDeinit},
                 {}},
        OpenCase{"IncompleteSpeedEcho",
                 19200,
                 [](ScriptedSerial& s) {
                   // One of the three bytes came back. That counts as a wrong echo, whereas no
                   // byte at all is kOpenNoEcho.
                   s.Reply({'$', 'S', '4'}, {'$'});
                 },
                 kOpenWrongEcho,
                 Bytes{'$', 'S', '4'} + kEscape,
                 {kRestart, kDeinit},
                 {}},
        OpenCase{"WrongLinkCheckEcho",
                 9600,
                 [](ScriptedSerial& s) { s.Reply({0x0D}, {'x'}); },
                 kOpenWrongEcho,
                 Bytes{0x0D} + kEscape,
                 {kRestart, kDeinit},
                 {}},
        OpenCase{"SpeedNotInTable",
                 14400,
                 kAnswersLinkCheck,
                 kOpenBadSpeed,
                 kEscape,
                 {"COM3: недопустимая скорость", kDeinit},
                 {}},
        OpenCase{"PortRefusesSettings",
                 9600,
                 [](ScriptedSerial& s) { s.Fail(SerialCall::Configure, kFailure); },
                 kOpenSystemError,
                 kEscape,
                 {"COM3: системная ошибка", kDeinit},
                 {"LastError - Init_set_DCB", "LastError - SIM init sys error"}},
        OpenCase{"PortRefusesNewSpeed",
                 19200,
                 [](ScriptedSerial& s) {
                   // The module answers everything, so the refused setting is the only cause of
                   // the failure. The missing 0x0D in the expected bytes shows that no link check
                   // is tried at the wrong speed.
                   kAnswers19200(s);
                   // The last argument lets one call pass: the setting for 9600 succeeds and the
                   // one for 19200 fails.
                   s.Fail(SerialCall::Configure, kFailure, 1);
                 },
                 kOpenSystemError,
                 Bytes{'$', 'S', '4'} + kEscape,
                 {"COM3: системная ошибка", kDeinit},
                 {"LastError - SIM init sys error"}},
        // The open reads DSR and CTS, so the negotiation's own reading of the lines is the third.
        OpenCase{"LinesUnreadableInNegotiation",
                 9600,
                 [](ScriptedSerial& s) { s.Fail(SerialCall::ModemLines, kFailure, 2); },
                 kOpenSystemError,
                 {},
                 {"COM3: системная ошибка", kDeinit},
                 {"LastError - SIM init sys error", "LastError - GetDSR"}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(OpenModuleSettingsTest, OpensAt9600ThenSwitchesToTheNegotiatedSpeed) {
  Rig rig;
  ScriptedSerial& serial = rig.ports.Add("COM3");
  kAnswers19200(serial);
  SIM sim(rig.services, 3, 19200);
  const auto settings = serial.Configurations();
  // The first setting is for the speed request, which the module must be able to read before it
  // changes its own speed.
  ASSERT_EQ(settings.size(), 2u);
  EXPECT_EQ(settings[0].baudRate, 9600u);
  EXPECT_EQ(settings[0].dataBits, 8);
  EXPECT_EQ(settings[0].parity, Parity::None);
  EXPECT_EQ(settings[0].stopBits, StopBits::One);
  EXPECT_TRUE(settings[0].dtrOn);
  EXPECT_TRUE(settings[0].rtsCtsFlow);
  EXPECT_EQ(settings[1].baudRate, 19200u);
  // A single open: the new speed is set on the port already in use.
  EXPECT_EQ(rig.ports.Requested(), std::vector<std::string>{"COM3"});
}

TEST(OpenModuleSettingsTest, BytesQueuedBeforeTheOpenAreDiscarded) {
  Rig rig;
  ScriptedSerial& serial = rig.ports.Add("COM3");
  // No reply is scripted, so this byte is the only one that could be mistaken for an echo. If it
  // were not discarded, the open would succeed with a silent module.
  serial.Deliver({0x0D});  // stale: must not pass for the echo of the link check
  SIM sim(rig.services, 3, 9600);
  EXPECT_FALSE(sim.IsOpen());
  EXPECT_EQ(test::ProtocolTexts(rig.protocol), (std::vector<std::string>{kRestart, kDeinit}));
}

TEST(OpenModuleSettingsTest, EchoWaitsAreTimedOnTheClock) {
  Rig rig;
  kAnswers19200(rig.ports.Add("COM3"));
  const uint32_t start = rig.clock.Ticks();
  SIM sim(rig.services, 3, 19200);
  // 260 ms in all. Both echoes are scripted without a delay, yet each wait counts its full 100 ms.
  // At 9600 the speed echo would not be waited for.
  EXPECT_EQ(rig.clock.Ticks() - start, 60u + 100u + 100u);  // settle, speed echo, link check
}

}  // namespace
}  // namespace mirel
