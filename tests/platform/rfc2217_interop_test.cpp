// The network serial client and the emulator's server against peers written elsewhere: pyserial's
// RFC 2217 client, pyserial's example server and ser2net. Each test skips when its peer is not
// installed.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <stdlib.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "platform/rfc2217_serial.h"
#include "rfc2217_server.h"
#include "support/child_process.h"
#include "support/eventually.h"
#include "support/fake_endpoint.h"
#include "support/telnet_peer.h"

namespace mirel {
namespace {

using test::ChildProcess;
using test::Eventually;
using test::ReadBytes;

using Bytes = std::vector<uint8_t>;
using Clock = std::chrono::steady_clock;
constexpr char kPython[] = "/usr/bin/python3";
constexpr char kExampleServer[] = "/usr/share/doc/python3-serial/examples/rfc2217_server.py";

std::string UrlOf(uint16_t port) { return "rfc2217://127.0.0.1:" + std::to_string(port); }

// Runs the import in a real interpreter and takes exit status 0 as the answer, because Python may
// be present without the serial package.
bool PythonHasSerial() {
  if (access(kPython, X_OK) != 0) return false;
  ChildProcess probe;
  return probe.Start({kPython, "-c", "import serial.rfc2217"}) && probe.Wait() == 0;
}

// Returns the full path of the first executable with this name in the search path, or an empty
// string when there is none.
std::string FindProgram(const std::string& name) {
  std::string path = getenv("PATH") ? getenv("PATH") : "";
  // Daemons are often installed in the sbin folders, which an ordinary user's PATH may leave out.
  path += ":/usr/sbin:/sbin";
  size_t start = 0;
  while (start <= path.size()) {
    // Without a further colon, find returns npos and min turns it into the length, so the last
    // folder is handled like the others. For "/bin:/usr/sbin:/sbin" the first round has start 0
    // and end 4 and tries "/bin/" plus the name; the next starts at 5. After the last folder,
    // start is one past the length and the loop ends. An empty entry has end == start and is
    // skipped.
    const size_t end = std::min(path.find(':', start), path.size());
    const std::string candidate = path.substr(start, end - start) + "/" + name;
    if (end > start && access(candidate.c_str(), X_OK) == 0) return candidate;
    start = end + 1;
  }
  return "";
}

// pyserial's client opens the emulator's server, sets the line, exchanges bytes and sees DSR drop.
constexpr char kPyserialClient[] = R"(
import sys, time, serial
port = serial.serial_for_url(sys.argv[1], baudrate=19200, bytesize=7, parity='E', stopbits=2,
                             rtscts=True, timeout=5)
print('lines', int(port.dsr), int(port.cts), int(port.cd), flush=True)
port.write(b'hi\xff\r')
end = time.monotonic() + 10
while port.dsr and time.monotonic() < end:
    time.sleep(0.01)
print('lines', int(port.dsr), int(port.cts), int(port.cd), flush=True)
print('read', port.read(3).hex(), flush=True)
port.close()
)";

TEST(PyserialClientTest, UsesTheEmulatorsServer) {
  if (!PythonHasSerial()) GTEST_SKIP() << kPython << " with pyserial is not installed";
  test::FakeEndpoint endpoint;
  emu::Rfc2217Server server(endpoint);
  ASSERT_TRUE(server.Start()) << server.LastErrorText();
  ChildProcess client;
  ASSERT_TRUE(client.Start({kPython, "-c", kPyserialClient, UrlOf(server.Port())}));

  std::string line;
  ASSERT_TRUE(client.WaitForLine("lines", line)) << client.Transcript();
  EXPECT_EQ(line, "lines 1 1 1");
  // The client prints its first line after serial_for_url has returned, and that call sets up the
  // line, so the settings have reached the server by now.
  const LineSettings settings = server.ClientSettings();
  EXPECT_EQ(settings.baudRate, 19200u);
  EXPECT_EQ(settings.dataBits, 7);
  EXPECT_EQ(settings.parity, Parity::Even);
  EXPECT_EQ(settings.stopBits, StopBits::Two);
  EXPECT_TRUE(settings.rtsCtsFlow);
  EXPECT_TRUE(settings.dtrOn);
  // 0xFF is the Telnet escape byte and travels doubled. Four received bytes, not five, show that
  // the server joined the pair again.
  ASSERT_TRUE(endpoint.WaitForReceived(4)) << client.Transcript();
  const std::vector<test::FakeEndpoint::Received> expected = {
      {'h', 19200}, {'i', 19200}, {0xFF, 19200}, {0x0D, 19200}};
  EXPECT_EQ(endpoint.ReceivedBytes(), expected);

  // The bytes are queued before DSR drops. The script leaves its loop when it sees the drop and
  // then reads them, so both the notification and the data must get through, with 0xFF again as a
  // single byte.
  endpoint.QueueForHost({0xFF, 'o', 'k'});
  endpoint.SetLines({true, false, true});
  ASSERT_TRUE(client.WaitForLine("lines", line)) << client.Transcript();
  EXPECT_EQ(line, "lines 0 1 1");
  ASSERT_TRUE(client.WaitForLine("read", line)) << client.Transcript();
  EXPECT_EQ(line, "read ff6f6b");
  // An exception in the script would end Python with a nonzero status, so this also covers the
  // closing of the port.
  EXPECT_EQ(client.Wait(), 0) << client.Transcript();
}

// pyserial's example server on a loop-back port, bound to 127.0.0.1 on a free port that it
// prints; it prints every port attribute the client changes as "set <name> <value>".
constexpr char kExampleServerWrapper[] = R"(
import importlib.util, socket, sys, serial
spec = importlib.util.spec_from_file_location('example', sys.argv[1])
example = importlib.util.module_from_spec(spec)
spec.loader.exec_module(example)

class Logged(object):
    def __init__(self, port):
        object.__setattr__(self, 'port', port)
    def __getattr__(self, name):
        return getattr(self.port, name)
    def __setattr__(self, name, value):
        setattr(self.port, name, value)
        print('set', name, value, flush=True)

port = serial.serial_for_url('loop://', timeout=0.2)
listener = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
listener.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
listener.bind(('127.0.0.1', 0))
listener.listen(1)
print('port', listener.getsockname()[1], flush=True)
while True:
    client, _ = listener.accept()
    client.setsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY, 1)
    port.rts = True
    port.dtr = True
    redirector = example.Redirector(Logged(port), client)
    try:
        redirector.shortcircuit()
    finally:
        redirector.stop()
        client.close()
)";

// Collects "set ..." lines until all expected ones came.
void ExpectSettingLines(ChildProcess& peer, std::set<std::string> expected) {
  // Lines may come in a different order or more than once: erasing a line that is not in the set
  // does nothing. The loop ends when the set is empty or when WaitForLine gives up.
  std::string line;
  while (!expected.empty() && peer.WaitForLine("set ", line)) expected.erase(line);
  // GoogleTest evaluates the streamed message only when the check fails, so begin() is not
  // dereferenced on an empty set.
  EXPECT_TRUE(expected.empty()) << "missing " << *expected.begin() << "\n" << peer.Transcript();
}

TEST(PyserialServerTest, ServesOurClient) {
  if (!PythonHasSerial() || access(kExampleServer, R_OK) != 0) {
    GTEST_SKIP() << "pyserial's example RFC 2217 server is not installed";
  }
  ChildProcess peer;
  ASSERT_TRUE(peer.Start({kPython, "-c", kExampleServerWrapper, kExampleServer}));
  std::string line;
  ASSERT_TRUE(peer.WaitForLine("port ", line)) << peer.Transcript();
  // substr(5) cuts off "port " and leaves the number that the wrapper printed.
  Rfc2217Serial port("rfc2217://127.0.0.1:" + line.substr(5));
  ASSERT_TRUE(port.Open()) << port.LastErrorText() << "\n" << peer.Transcript();
  // The wrapper raises RTS and DTR before it serves the client, and the loop-back port returns
  // them as CTS and DSR, so the lines are on before Configure has been called.
  ModemLines lines;
  ASSERT_TRUE(port.GetModemLines(lines));
  EXPECT_TRUE(lines.cts && lines.dsr && lines.dcd) << "a loop-back port with DTR and RTS on";

  const LineSettings settings{19200, 7, Parity::Even, StopBits::Two, true, true};
  ASSERT_TRUE(port.Configure(settings)) << port.LastErrorText() << "\n" << peer.Transcript();
  // The wrapper's own changes to rts and dtr go to the bare port and print nothing. The lines
  // awaited here come from changes made through Logged, the object that the redirector works on.
  ExpectSettingLines(peer, {"set baudrate 19200", "set bytesize 7", "set parity E",
                            "set stopbits 2", "set rtscts True", "set dtr True", "set rts True"});

  const Bytes data = {0x00, 0xFF, 0x0D, 0x0A, 'x', 0xFF};
  for (const uint8_t byte : data) ASSERT_TRUE(port.WriteByte(byte)) << port.LastErrorText();
  EXPECT_EQ(ReadBytes(port, data.size()), data) << "the loop echoes";

  LineSettings dtrOff = settings;
  dtrOff.dtrOn = false;
  ASSERT_TRUE(port.Configure(dtrOff));
  // The predicate fills lines on each try, so after success it holds the state in which DSR was
  // off. The CTS check below uses that same state and shows that RTS was left alone.
  EXPECT_TRUE(Eventually([&] { return port.GetModemLines(lines) && !lines.dsr; }))
      << "DSR follows DTR on a loop-back port\n"
      << peer.Transcript();
  EXPECT_TRUE(lines.cts);
  EXPECT_TRUE(port.Purge()) << port.LastErrorText();
  port.Close();
}

// A pseudo-terminal pair whose slave ser2net serves; the test plays the device on the master.
class PseudoTerminal {
 public:
  // On failure the constructor returns early and SlaveName() stays empty, which the test checks
  // before it goes on. The slave can be opened after grantpt and unlockpt have succeeded.
  PseudoTerminal() {
    master_ = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (master_ < 0 || grantpt(master_) != 0 || unlockpt(master_) != 0) return;
    slaveName_ = ptsname(master_);
    termios raw{};
    tcgetattr(master_, &raw);
    // Raw mode turns off echo, line buffering and the translation of CR and LF, any of which would
    // change the bytes that the test compares.
    cfmakeraw(&raw);
    tcsetattr(master_, TCSANOW, &raw);
  }
  ~PseudoTerminal() {
    if (master_ >= 0) close(master_);
  }
  const std::string& SlaveName() const { return slaveName_; }
  // The slave's line settings (the master reports those of its slave).
  termios Settings() const {
    termios settings{};
    tcgetattr(master_, &settings);
    return settings;
  }
  void Write(const Bytes& bytes) {
    ASSERT_EQ(write(master_, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  }
  // Returns as soon as at least count bytes have come, or with fewer after ten seconds. One read
  // can take up to 256 bytes, so surplus bytes are returned too and make the caller's comparison
  // fail.
  Bytes Read(size_t count) {
    Bytes bytes;
    const auto end = Clock::now() + std::chrono::seconds(10);
    while (bytes.size() < count && Clock::now() < end) {
      pollfd entry{master_, POLLIN, 0};
      // Waiting in slices of 100 ms lets the loop look at the deadline again. A timeout and an
      // interrupted poll both lead to another try.
      if (poll(&entry, 1, 100) != 1) continue;
      uint8_t buffer[256];
      const ssize_t got = read(master_, buffer, sizeof(buffer));
      if (got > 0) bytes.insert(bytes.end(), buffer, buffer + got);
    }
    return bytes;
  }

 private:
  int master_ = -1;
  std::string slaveName_;
};

class TemporaryFolder {
 public:
  TemporaryFolder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "mirel-ser2net-XXXXXX");
    // mkdtemp replaces the six X characters inside pattern, so pattern holds the real name
    // afterwards. After a failure the path is empty, and the destructor then removes nothing.
    path_ = mkdtemp(pattern.data()) ? pattern : "";
  }
  ~TemporaryFolder() {
    // The overload with an error code reports a failed removal without throwing, as an exception
    // leaving a destructor would end the program.
    std::error_code ignored;
    if (!path_.empty()) std::filesystem::remove_all(path_, ignored);
  }
  const std::filesystem::path& Path() const { return path_; }

 private:
  std::filesystem::path path_;
};

uint16_t FreePort() {
  test::TelnetPeer probe;
  return probe.Listen();  // closed again when the probe goes
}

TEST(Ser2netTest, ServesOurClient) {
  const std::string ser2net = FindProgram("ser2net");
  if (ser2net.empty()) GTEST_SKIP() << "ser2net is not installed";
  PseudoTerminal device;
  ASSERT_FALSE(device.SlaveName().empty());
  TemporaryFolder folder;
  ASSERT_FALSE(folder.Path().empty());

  // The free port may be taken before ser2net binds it: then try another.
  ChildProcess peer;
  std::unique_ptr<Rfc2217Serial> port;
  for (int attempt = 0; attempt < 3 && !port; ++attempt) {
    const uint16_t tcpPort = FreePort();
    const auto config = folder.Path() / "ser2net.yaml";
    // The stream is a temporary, so it is flushed and closed at the end of this statement, before
    // ser2net starts and reads the file.
    std::ofstream(config) << "%YAML 1.1\n---\nconnection: &device\n"
                          << "  accepter: telnet(rfc2217),tcp,127.0.0.1," << tcpPort << "\n"
                          << "  connector: serialdev(nouucplock)," << device.SlaveName()
                          << ",9600n81,local\n";
    // Ends the process of a failed attempt, which would otherwise still hold the pseudo-terminal.
    peer.Kill();
    // With -n ser2net stays in the foreground, so the process started here is the one that
    // Running() and Kill() deal with.
    ASSERT_TRUE(peer.Start(
        {ser2net, "-n", "-u", "-P", (folder.Path() / "pid").string(), "-c", config.string()}));
    auto candidate = std::make_unique<Rfc2217Serial>(UrlOf(tcpPort));
    // ser2net needs a moment before it listens, so the open is repeated. The wait also ends when
    // the process has exited, for example because its port was taken; IsOpen() tells the two
    // outcomes apart.
    if (Eventually([&] { return candidate->Open() || !peer.Running(); }) && candidate->IsOpen()) {
      port = std::move(candidate);
    }
  }
  ASSERT_TRUE(port) << peer.Transcript();

  // The lines start as on, so finding them off proves that the call filled them in.
  ModemLines lines{true, true, true};
  EXPECT_TRUE(port->GetModemLines(lines));
  EXPECT_FALSE(lines.cts || lines.dsr || lines.dcd) << "a pseudo-terminal has no modem lines";

  // ser2net confirms each setting with the value it set, and Configure fails on any other
  // answer. A pseudo-terminal keeps 8 data bits without parity whatever is asked, so only the
  // speed, the stop bits and the flow control are visible on it.
  const struct {
    LineSettings settings;
    speed_t speed;
  } rows[] = {
      {{19200, 8, Parity::None, StopBits::One, true, true}, B19200},
      {{2400, 7, Parity::Even, StopBits::Two, true, true}, B2400},
      {{115200, 5, Parity::Odd, StopBits::One, false, false}, B115200},
  };
  // Configure returns after ser2net has confirmed the values, so the terminal's settings can be
  // compared without a wait. Between them the rows switch the stop bits and the flow control both
  // on and off.
  for (const auto& row : rows) {
    ASSERT_TRUE(port->Configure(row.settings)) << port->LastErrorText();
    const termios seen = device.Settings();
    EXPECT_EQ(cfgetospeed(&seen), row.speed) << row.settings.baudRate;
    EXPECT_EQ((seen.c_cflag & CSTOPB) != 0, row.settings.stopBits == StopBits::Two)
        << row.settings.baudRate;
    EXPECT_EQ((seen.c_cflag & CRTSCTS) != 0, row.settings.rtsCtsFlow) << row.settings.baudRate;
  }

  // In plain Telnet text 0x0D 0x00 stands for a lone carriage return, so the zero byte arrives
  // only if the connection is in binary mode. 0xFF needs its escape. The data for the other
  // direction holds the same pair.
  const Bytes toDevice = {'A', 0x0D, 0x00, 0xFF, 0x0A};
  for (const uint8_t byte : toDevice) ASSERT_TRUE(port->WriteByte(byte)) << port->LastErrorText();
  EXPECT_EQ(device.Read(toDevice.size()), toDevice);
  const Bytes fromDevice = {0xFF, 0x0D, 0x00, 'z', 0xFF};
  device.Write(fromDevice);
  EXPECT_EQ(ReadBytes(*port, fromDevice.size()), fromDevice);

  EXPECT_TRUE(port->Purge()) << port->LastErrorText();
  port->Close();
}

}  // namespace
}  // namespace mirel
