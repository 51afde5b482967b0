// The pelta-emu program: its two modules served over RFC 2217 and reached by the program's port
// objects and by pyserial's client, its console on standard input or a named pipe, its options.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "link/module_link.h"
#include "pelta_module.h"
#include "platform/serial_ports.h"
#include "program_version.h"
#include "support/child_process.h"
#include "support/eventually.h"
#include "support/rig.h"
#include "support/temp_dir.h"

namespace mirel {
namespace {

using test::ChildProcess;
using test::Eventually;

constexpr char kPython[] = "/usr/bin/python3";

std::string UrlOf(uint16_t port) { return "rfc2217://127.0.0.1:" + std::to_string(port); }

// Each test runs its own emulator process and reaches it through real port objects. The link is
// declared after the emulator so that it is destroyed first and its ports close before the process
// object goes.
class PeltaEmuTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Port 0 lets the system choose free TCP ports, so test runs side by side do not collide. The
    // piped input is the console that Type writes to.
    ASSERT_TRUE(
        emulator.Start({MIREL_PELTA_EMU, "--port-a", "0", "--port-b", "0"}, {.pipeInput = true}));
    for (int channel = 0; channel < 2; ++channel) {
      // The ports chosen are known only from the program's output: the number follows this prefix,
      // which ends in "module A" or "module B" and the address.
      const std::string prefix = std::string("pelta-emu: module ") +
                                 static_cast<char>('A' + channel) + " on rfc2217://127.0.0.1:";
      std::string line;
      ASSERT_TRUE(emulator.WaitForLine(prefix, line)) << emulator.Transcript();
      serverPorts[channel] = static_cast<uint16_t>(std::stoi(line.substr(prefix.size())));
    }
    // Both modules' links: COM1 is module A, COM2 module B.
    link = std::make_unique<test::Rig>(test::RigOptions{
        .clock = test::RigClock::kSteady,
        .devices = {{"COM1", UrlOf(serverPorts[0])}, {"COM2", UrlOf(serverPorts[1])}}});
  }

  // Types a console command; the first line of the reply that starts with replyPrefix.
  std::string Type(const std::string& command, const std::string& replyPrefix) {
    std::string line;
    // EXPECT and not ASSERT, because a function that returns a value cannot use the fatal form.
    EXPECT_TRUE(emulator.WriteInput(command + "\n"));
    EXPECT_TRUE(emulator.WaitForLine(replyPrefix, line)) << command << "\n"
                                                         << emulator.Transcript();
    return line;
  }

  void OpenAndIdentify(int channel) {
    // Ports are numbered from 1 and channels from 0, so channel 0 opens COM1. The link owns the
    // port object.
    link->link.Port[channel] = std::make_unique<SIM>(link->services, channel + 1, 19200);
    ASSERT_TRUE(link->link.Port[channel]->IsOpen()) << link->protocol.Lines().back();
    ASSERT_EQ(link->link.IdentifyModule(channel), 1);
  }
  SIM& Port(int channel) { return *link->link.Port[channel]; }

  ChildProcess emulator;
  uint16_t serverPorts[2] = {};
  std::unique_ptr<test::Rig> link;
};

// The number lies in two bytes, the low one first: 1207 is 0x04B7, stored as B7 04.
uint16_t SerialNumberOf(const ModuleInfoBlock& block) {
  constexpr size_t kSerialNumberOffset = 20;
  return static_cast<uint16_t>(block[kSerialNumberOffset] | block[kSerialNumberOffset + 1] << 8);
}

TEST_F(PeltaEmuTest, ServesTwoModulesThatTheConsoleDrives) {
  OpenAndIdentify(0);
  OpenAndIdentify(1);
  EXPECT_EQ(SerialNumberOf(link->link.ModuleInfo[0]), 1207);
  EXPECT_EQ(SerialNumberOf(link->link.ModuleInfo[1]), 1208);

  // The module's ready byte tells that it took the frame; its log then shows it.
  const uint16_t shutdown[] = {11};
  // The length is in bytes, so the single word counts as 2, and so does the result.
  ASSERT_EQ(link->link.SendModuleCommand(shutdown, 2, 0), 2);
  ASSERT_EQ(link->link.WaitModuleReady(0), 1);
  std::string logLine = Type("a log", "A: ");
  // The log starts with what the module received during identification. Each wait takes the next
  // "A: " line until the frame shows up; if none comes, the loop ends and the check below fails
  // with the transcript.
  while (logLine.find("frame") == std::string::npos && emulator.WaitForLine("A: ", logLine)) {
  }
  EXPECT_NE(logLine.find("frame shutdown (11): 0b 00 at 19200 bit/s"), std::string::npos)
      << emulator.Transcript();
  // The port was opened at 19200, and the module now reports that rate: opening and identifying
  // moved it away from its initial 9600.
  EXPECT_EQ(Type("b state", "{").rfind("{\"bitRate\":19200,\"linkOpen\":true,", 0), 0u);

  // A handset lifted on A's line reaches the program as a station event frame.
  EXPECT_EQ(Type("a lift", "A: "), "A: handset lifted");
  uint8_t frame[8] = {};
  int length = 0;
  EXPECT_TRUE(Eventually([&] {
    // SIOGetch has to be called again and again to take in bytes; ReadFrame is called once its
    // status tells that a whole frame is there.
    if (Port(0).SIOGetch() & kStatusFrameReady) length = Port(0).ReadFrame(frame, sizeof(frame));
    return length > 0;
  }));
  // The word 1, then -1 for the lifted handset, low bytes first.
  EXPECT_EQ(std::vector<uint8_t>(frame, frame + length), (std::vector<uint8_t>{1, 0, 0xFF, 0xFF}));

  EXPECT_EQ(Type("a pull", "A: "), "A: cable pulled");
  // Line changes travel through another process and a network connection, so they are polled for
  // rather than expected at once.
  EXPECT_TRUE(Eventually([&] { return !Port(0).GetDSR() && !Port(0).GetCTS(); }));
  EXPECT_TRUE(Port(1).GetDSR());
  Type("power off", "simulator power failed");
  // Checked on B because A's cable is already pulled, so A's lines were down before the power
  // failed.
  EXPECT_TRUE(Eventually([&] { return Port(1).GetDCD() && !Port(1).GetDSR(); }));

  EXPECT_EQ(Type("frobnicate", "unknown"),
            "unknown command \"frobnicate\"; type help for the list");
  Type("quit", "stopping");
  // Both ports are still open here, so quitting must not wait for the clients to leave.
  EXPECT_EQ(emulator.Wait(), 0) << emulator.Transcript();
}

TEST_F(PeltaEmuTest, KeepsServingAfterTheEndOfItsInputUntilASignal) {
  // A last line without its line end still counts.
  ASSERT_TRUE(emulator.WriteInput("a pull"));
  // The end of input is what completes the unfinished line "a pull".
  emulator.CloseInput();
  std::string line;
  ASSERT_TRUE(emulator.WaitForLine("A: ", line)) << emulator.Transcript();
  EXPECT_EQ(line, "A: cable pulled");
  ASSERT_TRUE(emulator.WaitForLine("pelta-emu: console input ended", line))
      << emulator.Transcript();
  // Module B, because A's cable has just been pulled. A new connection that identifies the module
  // proves that the server outlived its console.
  OpenAndIdentify(1);
  Port(1).ClosePort();
  ASSERT_TRUE(emulator.Signal(SIGTERM));
  EXPECT_EQ(emulator.Wait(), 0) << emulator.Transcript();
  // A signal ends the program in the same orderly way as quit, with the same message and exit code
  // 0.
  EXPECT_NE(emulator.Transcript().find("stopping"), std::string::npos);
}

TEST(PeltaEmuConsoleTest, TakesCommandsFromANamedPipeFromOneWriterAfterAnother) {
  test::TempDir folder;
  // The test passes just a path; the program creates the pipe there.
  const std::string fifo = folder.Path() + "/console";
  ChildProcess emulator;
  ASSERT_TRUE(emulator.Start(
      {MIREL_PELTA_EMU, "--port-a", "0", "--port-b", "0", "--console", fifo, "--unpaced"}));
  std::string line;
  // The pipe must exist before a writer opens it, so the test waits for the announcement.
  ASSERT_TRUE(emulator.WaitForLine("pelta-emu: console on " + fifo, line)) << emulator.Transcript();
  for (const char* command : {"b pull\n", "b plug\n"}) {
    // Opening a named pipe for writing blocks until someone reads it. Each pass opens and closes
    // its own writer, so the second command arrives only if the program goes on reading after the
    // first writer has left.
    const int writer = open(fifo.c_str(), O_WRONLY);
    ASSERT_GE(writer, 0);
    EXPECT_EQ(write(writer, command, strlen(command)), static_cast<ssize_t>(strlen(command)));
    close(writer);
    // Waiting for the reply before the next writer keeps the replies in order and leaves the last
    // one in line.
    ASSERT_TRUE(emulator.WaitForLine("B: ", line)) << emulator.Transcript();
  }
  EXPECT_EQ(line, "B: cable plugged in");
  ASSERT_TRUE(emulator.Signal(SIGINT));
  EXPECT_EQ(emulator.Wait(), 0) << emulator.Transcript();
}

// One command line that makes the program end by itself. The exit codes are 0 for information, 2
// for a command line that cannot be understood, and 1 for valid options that cannot be carried
// out.
struct OptionCase {
  const char* name;
  std::vector<std::string> arguments;
  int exitCode;
  std::string output;  // a text the output holds
};
void PrintTo(const OptionCase& row, std::ostream* out) { *out << row.name; }

class PeltaEmuOptionTest : public ::testing::TestWithParam<OptionCase> {};

TEST_P(PeltaEmuOptionTest, ExplainsWhatIsWrong) {
  test::TempDir folder;
  // An ordinary empty file for the row ConsoleNotAPipe, which names it by the same relative path;
  // the other rows ignore it.
  test::WriteFileBytes("plain-file", "");
  std::vector<std::string> arguments = {MIREL_PELTA_EMU};
  arguments.insert(arguments.end(), GetParam().arguments.begin(), GetParam().arguments.end());
  ChildProcess emulator;
  ASSERT_TRUE(emulator.Start(arguments));
  EXPECT_EQ(emulator.Wait(), GetParam().exitCode) << emulator.Transcript();
  EXPECT_NE(emulator.Transcript().find(GetParam().output), std::string::npos)
      << emulator.Transcript();
}

// 65536 is one more than the largest TCP port, and "70x1" shows that leading digits alone are not
// enough. The bind address in the last row is reserved for documentation, so a machine normally
// cannot serve it.
INSTANTIATE_TEST_SUITE_P(
    Rows, PeltaEmuOptionTest,
    ::testing::Values(
        OptionCase{"Help", {"--help"}, 0, "usage: pelta-emu"},
        OptionCase{"Version", {"--version"}, 0, "pelta-emu " + std::string(kProgramVersion) + "\n"},
        OptionCase{"PortNotANumber", {"--port-a", "70x1"}, 2, "\"70x1\" is not a TCP port"},
        OptionCase{"PortTooLarge", {"--port-b", "65536"}, 2, "is not a TCP port"},
        OptionCase{"MissingValue", {"--bind"}, 2, "--bind needs a value"},
        OptionCase{"UnknownOption", {"--verbose", "1"}, 2, "unknown option --verbose"},
        OptionCase{"ConsoleNotAPipe", {"--console", "plain-file"}, 1, "is not a named pipe"},
        OptionCase{"AddressNotServed", {"--bind", "192.0.2.1", "--port-a", "0"}, 1, "module A"}),
    [](const auto& info) { return std::string(info.param.name); });

// pyserial's client against the real program: the lines, a speed change by the speed request and
// SET-BAUDRATE, the link check and the identification text, and DSR dropping when the operator
// pulls the cable.
constexpr char kPyserialClient[] = R"(
import sys, time, serial
port = serial.serial_for_url(sys.argv[1], baudrate=9600, timeout=5)
print('lines', int(port.dsr), int(port.cts), int(port.cd), flush=True)
port.write(b'$S4')
print('echo', port.read(3).decode(), flush=True)
port.baudrate = 19200
port.write(b'\r')
answer = port.read(32)
print('link', answer[:1].hex(), answer[1:].decode(), flush=True)
end = time.monotonic() + 10
while port.dsr and time.monotonic() < end:
    time.sleep(0.01)
print('lines', int(port.dsr), int(port.cts), int(port.cd), flush=True)
port.close()
)";

// Looks for the interpreter first, then has it import the very module that the client's URL needs,
// since Python may be installed without pyserial.
bool PythonHasSerial() {
  if (access(kPython, X_OK) != 0) return false;
  ChildProcess probe;
  return probe.Start({kPython, "-c", "import serial.rfc2217"}) && probe.Wait() == 0;
}

TEST_F(PeltaEmuTest, PyserialClientTalksToAModule) {
  if (!PythonHasSerial()) GTEST_SKIP() << kPython << " with pyserial is not installed";
  ChildProcess client;
  // The client talks to module B. It flushes each line it prints, so this test can follow its
  // progress and act at the right moment.
  ASSERT_TRUE(client.Start({kPython, "-c", kPyserialClient, UrlOf(serverPorts[1])}));
  std::string line;
  ASSERT_TRUE(client.WaitForLine("lines", line)) << client.Transcript();
  // DSR, CTS and DCD in that order.
  EXPECT_EQ(line, "lines 1 1 0");
  ASSERT_TRUE(client.WaitForLine("echo", line)) << client.Transcript();
  EXPECT_EQ(line, "echo $S4");
  ASSERT_TRUE(client.WaitForLine("link", line)) << client.Transcript();
  // The client reads 32 bytes: the echoed 0x0D and the 31 characters of the text. They are
  // readable at 19200 only because the module followed the speed request echoed before.
  EXPECT_EQ(line, "link 0d " + std::string(kIdentificationText));
  // Typed after the link line, when the client has its answer and watches DSR for up to ten
  // seconds; an earlier pull would cut off the exchange.
  Type("b pull", "B: ");
  ASSERT_TRUE(client.WaitForLine("lines", line)) << client.Transcript();
  // DCD stays off, unlike in a power failure.
  EXPECT_EQ(line, "lines 0 0 0");
  EXPECT_EQ(client.Wait(), 0) << client.Transcript();
}

}  // namespace
}  // namespace mirel
