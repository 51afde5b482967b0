// The termios backend against a pseudo-terminal pair: this side is the backend on the slave, the
// test holds the master as the far end.
#include "platform/termios_serial.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "link/sim.h"
#include "platform/errno_text.h"
#include "platform/serial_ports.h"
#include "support/eventually.h"
#include "support/rig.h"

namespace mirel {
namespace {

using Bytes = std::vector<uint8_t>;

std::string SystemText(int error) { return ErrnoText(error); }

class PseudoTerminal : public ::testing::Test {
 protected:
  void SetUp() override {
    master_ = ::posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK);
    ASSERT_GE(master_, 0) << SystemText(errno);
    ASSERT_EQ(::grantpt(master_), 0);
    ASSERT_EQ(::unlockpt(master_), 0);
    path_ = ::ptsname(master_);
    // Opened before the backend takes the device exclusively, to read the settings it makes.
    observer_ = ::open(path_.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
    ASSERT_GE(observer_, 0) << SystemText(errno);
  }
  void TearDown() override {
    if (observer_ >= 0) ::close(observer_);
    if (master_ >= 0) ::close(master_);
  }

  // Reads count bytes at the master, waiting up to 10 s for them.
  Bytes ReadAtMaster(std::size_t count) {
    Bytes bytes;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (bytes.size() < count && std::chrono::steady_clock::now() < deadline) {
      pollfd ready{master_, POLLIN, 0};
      if (::poll(&ready, 1, 100) <= 0) continue;
      uint8_t chunk[512];
      const ssize_t n = ::read(master_, chunk, sizeof chunk);
      if (n > 0) bytes.insert(bytes.end(), chunk, chunk + n);
    }
    return bytes;
  }

  // Waits up to 10 s until the backend sees count bytes queued.
  static int WaitQueued(TermiosSerial& serial, int count) {
    int queued = 0;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (serial.QueuedInput(queued) && queued < count &&
           std::chrono::steady_clock::now() < deadline)
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    return queued;
  }

  // Writes to the device until its output queue is full, with nobody reading at the master, and
  // stays full (the terminal moves bytes on to the master's side a little later); returns how
  // many bytes it holds.
  std::size_t FillOutputQueue() {
    const Bytes chunk(512, 'x');
    std::size_t filled = 0;
    pollfd room{observer_, POLLOUT, 0};
    do {
      ssize_t n;
      while ((n = ::write(observer_, chunk.data(), chunk.size())) > 0)
        filled += static_cast<std::size_t>(n);
      EXPECT_EQ(errno, EAGAIN);
    } while (::poll(&room, 1, 200) > 0);
    return filled;
  }

  static Bytes AllByteValues() {
    Bytes bytes;
    for (int i = 0; i < 256; ++i) bytes.push_back(static_cast<uint8_t>(i));
    return bytes;
  }

  int master_ = -1;
  int observer_ = -1;
  std::string path_;
};

TEST_F(PseudoTerminal, EveryByteValueCrossesUnchangedBothWays) {
  TermiosSerial serial(path_);
  ASSERT_TRUE(serial.Open()) << serial.LastErrorText();
  ASSERT_TRUE(serial.Configure(LineSettings{})) << serial.LastErrorText();
  const Bytes all = AllByteValues();

  for (const uint8_t byte : all) ASSERT_TRUE(serial.WriteByte(byte)) << serial.LastErrorText();
  EXPECT_EQ(ReadAtMaster(all.size()), all);

  ASSERT_EQ(::write(master_, all.data(), all.size()), static_cast<ssize_t>(all.size()));
  ASSERT_EQ(WaitQueued(serial, 256), 256);
  Bytes received;
  uint8_t byte = 0;
  while (received.size() < all.size() && serial.ReadByte(byte)) received.push_back(byte);
  EXPECT_EQ(received, all);
  int queued = -1;
  ASSERT_TRUE(serial.QueuedInput(queued));
  EXPECT_EQ(queued, 0);
  EXPECT_FALSE(serial.ReadByte(byte));  // never waits for a byte
}

// The reader thread takes the bytes in as they come and wakes the port's owner.
TEST_F(PseudoTerminal, WakesItsOwnerWhenBytesArrive) {
  WakeSignal wake;
  TermiosSerial serial(path_);
  serial.SetWakeSignal(&wake);
  ASSERT_TRUE(serial.Open()) << serial.LastErrorText();
  ASSERT_TRUE(serial.Configure(LineSettings{})) << serial.LastErrorText();
  EXPECT_EQ(serial.MsToUnsignalledInput(), kEverythingSignalled);
  const uint64_t seen = wake.Count();
  ASSERT_EQ(::write(master_, "ab", 2), 2);
  EXPECT_TRUE(test::Eventually([&] { return wake.Count() != seen; }));
  EXPECT_EQ(WaitQueued(serial, 2), 2);
}

// A far end that stops reading fills the output queue, as a module holding CTS off does: a write
// then waits for the line instead of failing, and goes through once the far end reads again.
TEST_F(PseudoTerminal, AWriteWaitsWhileTheFarEndTakesNothing) {
  TermiosSerial serial(path_, 60000);
  ASSERT_TRUE(serial.Open());
  ASSERT_TRUE(serial.Configure(LineSettings{}));
  const std::size_t filled = FillOutputQueue();

  std::atomic<bool> written{false};
  std::thread writer([&] { written = serial.WriteByte('!'); });
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_FALSE(written) << "the queue is full, the byte cannot have gone";
  const Bytes received = ReadAtMaster(filled + 1);
  writer.join();
  EXPECT_TRUE(written) << serial.LastErrorText();
  ASSERT_EQ(received.size(), filled + 1);
  EXPECT_EQ(received.back(), '!');
}

TEST_F(PseudoTerminal, AWriteThatTheFarEndNeverTakesFailsAfterTheTimeout) {
  TermiosSerial serial(path_, 30);
  ASSERT_TRUE(serial.Open());
  FillOutputQueue();
  EXPECT_FALSE(serial.WriteByte('!'));
  EXPECT_EQ(serial.LastErrorText(),
            "The device took no data for 30 ms (it holds its CTS line off)");
}

TEST_F(PseudoTerminal, PurgeDiscardsWhatWasReceived) {
  TermiosSerial serial(path_);
  ASSERT_TRUE(serial.Open());
  ASSERT_TRUE(serial.Configure(LineSettings{}));
  ASSERT_EQ(::write(master_, "abc", 3), 3);
  ASSERT_EQ(WaitQueued(serial, 3), 3);
  ASSERT_TRUE(serial.Purge());
  int queued = -1;
  ASSERT_TRUE(serial.QueuedInput(queued));
  EXPECT_EQ(queued, 0);
}

TEST_F(PseudoTerminal, ModemLinesOfAPseudoTerminalCannotBeRead) {
  TermiosSerial serial(path_);
  ASSERT_TRUE(serial.Open());
  ModemLines lines;
  EXPECT_FALSE(serial.GetModemLines(lines));
  EXPECT_EQ(serial.LastErrorText(), SystemText(ENOTTY));
}

// A pseudo-terminal has no modem lines to wait for: the port says it cannot tell DSR changes, so
// that its owner samples the line, and it closes at once.
TEST_F(PseudoTerminal, CannotTellDsrChanges) {
  TermiosSerial serial(path_);
  ASSERT_TRUE(serial.Open());
  DsrChange change;
  EXPECT_TRUE(
      test::Eventually([&] { return serial.TakeDsrChange(change) == DsrReport::CannotTell; }));
  serial.Close();
  EXPECT_EQ(serial.TakeDsrChange(change), DsrReport::CannotTell);
}

TEST_F(PseudoTerminal, SecondOpenOfTheDeviceIsRefusedUntilTheFirstCloses) {
  TermiosSerial first(path_);
  TermiosSerial second(path_);
  ASSERT_TRUE(first.Open());
  EXPECT_FALSE(second.Open());
  EXPECT_EQ(second.LastErrorText(), SystemText(EBUSY));
  first.Close();
  EXPECT_TRUE(second.Open()) << second.LastErrorText();
}

TEST_F(PseudoTerminal, CallsOnAClosedPortFail) {
  TermiosSerial serial(path_);
  int queued = 0;
  EXPECT_FALSE(serial.QueuedInput(queued));
  EXPECT_EQ(serial.LastErrorText(), SystemText(EBADF));
  ASSERT_TRUE(serial.Open());
  serial.Close();
  EXPECT_FALSE(serial.IsOpen());
  EXPECT_FALSE(serial.WriteByte(0x41));
  EXPECT_FALSE(serial.Configure(LineSettings{}));
}

TEST(TermiosSerialTest, MissingDeviceGivesTheSystemText) {
  TermiosSerial serial("/dev/mirel-no-such-device");
  EXPECT_FALSE(serial.Open());
  EXPECT_FALSE(serial.IsOpen());
  EXPECT_EQ(serial.LastErrorText(), SystemText(ENOENT));
}

// On a real serial device whose DTR output is wired back to its DSR input (a loop-back plug),
// named by MIREL_TEST_SERIAL_LOOPBACK: each DSR change is told with the time it happened, and the
// port closes while its line watch waits.
TEST(TermiosLoopbackTest, TellsEachDsrChangeWithItsTime) {
  const char* device = std::getenv("MIREL_TEST_SERIAL_LOOPBACK");
  if (device == nullptr) GTEST_SKIP() << "MIREL_TEST_SERIAL_LOOPBACK names no loop-back device";
  TermiosSerial serial(device);
  ASSERT_TRUE(serial.Open()) << serial.LastErrorText();
  LineSettings settings;
  ASSERT_TRUE(serial.Configure(settings)) << serial.LastErrorText();
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  DsrChange change;
  while (serial.TakeDsrChange(change) == DsrReport::Changed) {
  }
  ASSERT_EQ(serial.TakeDsrChange(change), DsrReport::NoChange) << "the driver cannot wait";

  SteadyClock clock;
  const uint32_t offAt = clock.Ticks();
  settings.dtrOn = false;
  ASSERT_TRUE(serial.Configure(settings));
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  const uint32_t onAt = clock.Ticks();
  settings.dtrOn = true;
  ASSERT_TRUE(serial.Configure(settings));
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  for (const auto& [on, from] : {std::pair{false, offAt}, std::pair{true, onAt}}) {
    ASSERT_EQ(serial.TakeDsrChange(change), DsrReport::Changed);
    const uint32_t at = clock.Ticks() - change.ageMs;
    EXPECT_EQ(change.on, on);
    EXPECT_GE(static_cast<int32_t>(at - from), -1);
    EXPECT_LE(at - from, 40u);
  }
  serial.Close();
}

struct SettingsCase {
  const char* name;
  LineSettings settings;
  speed_t speed;
  tcflag_t set;    // c_cflag bits that must be set
  tcflag_t clear;  // c_cflag bits that must be clear
};
void PrintTo(const SettingsCase& c, std::ostream* os) { *os << c.name; }

class LineSettingsTest : public ::testing::TestWithParam<SettingsCase> {};

TEST_P(LineSettingsTest, BuildRawModeWithTheLineSettings) {
  const SettingsCase& c = GetParam();
  termios options{};
  options.c_lflag = ICANON | ECHO | ISIG;
  options.c_iflag = ICRNL | IXON;
  options.c_oflag = OPOST;
  options.c_cflag = HUPCL | CS8 | PARENB | PARODD | CMSPAR | CSTOPB | CRTSCTS;
  std::string error;
  ASSERT_TRUE(BuildTermios(c.settings, options, error)) << error;
  EXPECT_EQ(::cfgetospeed(&options), c.speed);
  EXPECT_EQ(::cfgetispeed(&options), c.speed);
  EXPECT_EQ(options.c_cflag & c.set, c.set);
  EXPECT_EQ(options.c_cflag & c.clear, 0u);
  EXPECT_EQ(options.c_cflag & (CREAD | CLOCAL), static_cast<tcflag_t>(CREAD | CLOCAL));
  EXPECT_EQ(options.c_lflag & (ICANON | ECHO | ISIG), 0u);
  EXPECT_EQ(options.c_iflag & (ICRNL | IXON), 0u);
  EXPECT_EQ(options.c_oflag & OPOST, 0u);
  EXPECT_EQ(options.c_cc[VMIN], 0);
  EXPECT_EQ(options.c_cc[VTIME], 0);
}

INSTANTIATE_TEST_SUITE_P(
    Settings, LineSettingsTest,
    ::testing::Values(SettingsCase{"Default9600", LineSettings{}, B9600, CS8 | CRTSCTS,
                                   PARENB | PARODD | CSTOPB | CMSPAR},
                      SettingsCase{"SevenEvenTwo",
                                   {19200, 7, Parity::Even, StopBits::Two, true, false},
                                   B19200,
                                   CS7 | PARENB | CSTOPB,
                                   (CSIZE & ~CS7) | PARODD | CMSPAR | CRTSCTS},
                      SettingsCase{"EightOdd",
                                   {115200, 8, Parity::Odd, StopBits::One, true, true},
                                   B115200,
                                   CS8 | PARENB | PARODD,
                                   CSTOPB | CMSPAR},
                      SettingsCase{"FiveMarkOneAndHalf",
                                   {2400, 5, Parity::Mark, StopBits::OneAndHalf, true, true},
                                   B2400,
                                   CS5 | PARENB | PARODD | CMSPAR | CSTOPB,
                                   CSIZE & ~CS5},
                      SettingsCase{"SixSpace",
                                   {4800, 6, Parity::Space, StopBits::One, true, true},
                                   B4800,
                                   CS6 | PARENB | CMSPAR,
                                   (CSIZE & ~CS6) | PARODD | CSTOPB}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(PseudoTerminal, SettingsReachTheDevice) {
  TermiosSerial serial(path_);
  ASSERT_TRUE(serial.Open());
  ASSERT_TRUE(serial.Configure({57600, 8, Parity::None, StopBits::Two, true, true}));
  termios options{};
  ASSERT_EQ(::tcgetattr(observer_, &options), 0);
  EXPECT_EQ(::cfgetospeed(&options), static_cast<speed_t>(B57600));
  EXPECT_EQ(options.c_cflag & (CSTOPB | CRTSCTS), static_cast<tcflag_t>(CSTOPB | CRTSCTS));
  EXPECT_EQ(options.c_lflag & (ICANON | ECHO), 0u);
}

TEST_F(PseudoTerminal, UnsupportedSettingsAreRefusedWithAClearText) {
  TermiosSerial serial(path_);
  ASSERT_TRUE(serial.Open());
  EXPECT_FALSE(serial.Configure(LineSettings{14400}));
  EXPECT_EQ(serial.LastErrorText(), "Unsupported bit rate 14400 bit/s");
  LineSettings nine;
  nine.dataBits = 9;
  EXPECT_FALSE(serial.Configure(nine));
  EXPECT_EQ(serial.LastErrorText(), "Unsupported number of data bits 9");
}

TEST_F(PseudoTerminal, PortObjectShowsTheFailedLineReadingAndClosesThePort) {
  test::Rig rig{{.devices = {{"com7", path_}}}};
  SIM sim(rig.services, 7, 9600);

  EXPECT_FALSE(sim.IsOpen());
  // Once when the open tests DSR, once when the close does.
  EXPECT_EQ(rig.Captions(), (std::vector<std::string>{"LastError - GetDSR", "LastError - GetDSR"}));
  for (const auto& message : rig.operatorServices.Messages())
    EXPECT_EQ(message.text, SystemText(ENOTTY));
  EXPECT_EQ(
      test::ProtocolTexts(rig.protocol),
      (std::vector<std::string>{"COM7: устройство выключено", "COM7: Канал деинициализирован"}));
  uint8_t unexpected = 0;
  EXPECT_LT(::read(master_, &unexpected, 1), 1);  // nothing was sent
}

}  // namespace
}  // namespace mirel
