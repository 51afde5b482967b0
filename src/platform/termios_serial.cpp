#include "platform/termios_serial.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <utility>

#include "platform/errno_text.h"

namespace mirel {
namespace {

// More than the device's own input queue; bytes beyond it are lost as in a receiver overrun.
constexpr size_t kInputLimit = 65536;

struct BitRate {
  uint32_t rate;
  speed_t constant;
};

constexpr std::array kBitRates = {
    BitRate{50, B50},           BitRate{75, B75},           BitRate{110, B110},
    BitRate{134, B134},         BitRate{150, B150},         BitRate{200, B200},
    BitRate{300, B300},         BitRate{600, B600},         BitRate{1200, B1200},
    BitRate{1800, B1800},       BitRate{2400, B2400},       BitRate{4800, B4800},
    BitRate{9600, B9600},       BitRate{19200, B19200},     BitRate{38400, B38400},
    BitRate{57600, B57600},     BitRate{115200, B115200},   BitRate{230400, B230400},
    BitRate{460800, B460800},   BitRate{500000, B500000},   BitRate{576000, B576000},
    BitRate{921600, B921600},   BitRate{1000000, B1000000}, BitRate{1152000, B1152000},
    BitRate{1500000, B1500000}, BitRate{2000000, B2000000},
};

bool FindBitRate(uint32_t rate, speed_t& constant) {
  for (const BitRate& entry : kBitRates) {
    if (entry.rate == rate) {
      constant = entry.constant;
      return true;
    }
  }
  return false;
}

tcflag_t DataBitsFlag(uint8_t dataBits) {
  switch (dataBits) {
    case 5:
      return CS5;
    case 6:
      return CS6;
    case 7:
      return CS7;
    default:
      return CS8;
  }
}

}  // namespace

bool BuildTermios(const LineSettings& settings, termios& options, std::string& error) {
  speed_t speed = B0;
  if (!FindBitRate(settings.baudRate, speed)) {
    error = "Unsupported bit rate " + std::to_string(settings.baudRate) + " bit/s";
    return false;
  }
  if (settings.dataBits < 5 || settings.dataBits > 8) {
    error = "Unsupported number of data bits " + std::to_string(settings.dataBits);
    return false;
  }
  ::cfmakeraw(&options);
  options.c_cflag &= ~(CSIZE | PARENB | PARODD | CMSPAR | CSTOPB | CRTSCTS);
  // CLOCAL: DCD reports the simulator's power, it must not hang the port up.
  options.c_cflag |= CREAD | CLOCAL | DataBitsFlag(settings.dataBits);
  switch (settings.parity) {
    case Parity::None:
      break;
    case Parity::Odd:
      options.c_cflag |= PARENB | PARODD;
      break;
    case Parity::Even:
      options.c_cflag |= PARENB;
      break;
    case Parity::Mark:
      options.c_cflag |= PARENB | CMSPAR | PARODD;
      break;
    case Parity::Space:
      options.c_cflag |= PARENB | CMSPAR;
      break;
  }
  // termios has no 1.5 stop bits; the UARTs send 1.5 for two stop bits with 5 data bits.
  if (settings.stopBits != StopBits::One) options.c_cflag |= CSTOPB;
  if (settings.rtsCtsFlow) options.c_cflag |= CRTSCTS;
  options.c_cc[VMIN] = 0;
  options.c_cc[VTIME] = 0;
  ::cfsetispeed(&options, speed);
  ::cfsetospeed(&options, speed);
  return true;
}

TermiosSerial::TermiosSerial(std::string devicePath, int writeTimeoutMs)
    : path_(std::move(devicePath)), writeTimeoutMs_(writeTimeoutMs) {}

TermiosSerial::~TermiosSerial() { Close(); }

bool TermiosSerial::SystemError(int error) {
  lastError_ = ErrnoText(error);
  return false;
}

bool TermiosSerial::Failure(std::string text) {
  lastError_ = std::move(text);
  return false;
}

bool TermiosSerial::CheckOpen() { return IsOpen() || SystemError(EBADF); }

bool TermiosSerial::Open() {
  if (IsOpen()) return Failure(path_ + " is open already");
  const int fd = ::open(path_.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return SystemError(errno);
  if (::ioctl(fd, TIOCEXCL) != 0 || ::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    const int error = errno == EWOULDBLOCK ? EBUSY : errno;
    ::close(fd);
    return SystemError(error);
  }
  fd_ = fd;
  {
    std::lock_guard<std::mutex> lock(linesMutex_);
    dsrChanges_.Reset();
    tellsDsr_ = true;
  }
  if (!lineWatch_.Start([this](const std::atomic<bool>& stopping) { WatchDsr(stopping); })) {
    std::lock_guard<std::mutex> lock(linesMutex_);
    tellsDsr_ = false;
  }
  stopReader_ = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
  std::lock_guard<std::mutex> lock(inputMutex_);
  input_.clear();
  reading_ = stopReader_ >= 0;
  if (reading_) reader_ = std::thread(&TermiosSerial::ReadInput, this);
  return true;
}

// Each wake-up takes in everything the device holds, so the reader never spins on input that
// waits to be read. A device that hangs up or fails ends it; its bytes are then read directly.
void TermiosSerial::ReadInput() {
  bool reading = true;
  while (reading) {
    pollfd entries[2] = {{fd_, POLLIN, 0}, {stopReader_, POLLIN, 0}};
    if (::poll(entries, 2, -1) < 0) {
      reading = errno == EINTR;
      continue;
    }
    if (entries[1].revents != 0) return;  // Close
    reading = (entries[0].revents & (POLLERR | POLLHUP | POLLNVAL)) == 0;
    {
      std::lock_guard<std::mutex> lock(inputMutex_);
      uint8_t chunk[512];
      ssize_t n;
      while ((n = ::read(fd_, chunk, sizeof chunk)) > 0) {
        const size_t room = kInputLimit - std::min(kInputLimit, input_.size());
        input_.insert(input_.end(), chunk, chunk + std::min(room, static_cast<size_t>(n)));
      }
      // A terminal without data reads 0 bytes (VMIN 0) or EAGAIN; anything else is a failure.
      if (n < 0 && errno != EAGAIN && errno != EINTR) reading = false;
    }
    Wake();
  }
  {
    std::lock_guard<std::mutex> lock(inputMutex_);
    reading_ = false;
  }
  Wake();
}

void TermiosSerial::StopReader() {
  if (reader_.joinable()) {
    const uint64_t one = 1;
    [[maybe_unused]] const ssize_t written = ::write(stopReader_, &one, sizeof one);
    reader_.join();
  }
  if (stopReader_ >= 0) ::close(stopReader_);
  stopReader_ = -1;
}

// The wait ends at a change of DSR, or at the wake signal when the port closes. A change between
// reading the line and entering the next wait is not seen here; the owner's own look at the line
// makes up for it.
void TermiosSerial::WatchDsr(const std::atomic<bool>& stopping) {
  bool watching = NoteDsr();
  while (watching && !stopping) {
    if (::ioctl(fd_, TIOCMIWAIT, TIOCM_DSR) == 0) {
      watching = NoteDsr();
    } else {
      watching = errno == EINTR;
    }
  }
  if (watching) return;
  std::lock_guard<std::mutex> lock(linesMutex_);
  tellsDsr_ = false;
}

bool TermiosSerial::NoteDsr() {
  int bits = 0;
  if (::ioctl(fd_, TIOCMGET, &bits) != 0) return false;
  {
    std::lock_guard<std::mutex> lock(linesMutex_);
    dsrChanges_.Note((bits & TIOCM_DSR) != 0, clock_.Ticks());
  }
  Wake();
  return true;
}

bool TermiosSerial::Configure(const LineSettings& settings) {
  if (!CheckOpen()) return false;
  termios options{};
  if (::tcgetattr(fd_, &options) != 0) return SystemError(errno);
  std::string error;
  if (!BuildTermios(settings, options, error)) return Failure(std::move(error));
  if (::tcsetattr(fd_, TCSANOW, &options) != 0) return SystemError(errno);

  int dtr = TIOCM_DTR;
  if (::ioctl(fd_, settings.dtrOn ? TIOCMBIS : TIOCMBIC, &dtr) != 0 && errno != ENOTTY &&
      errno != EINVAL) {
    // A device without modem control lines (a pseudo-terminal) has no DTR to set; reading its
    // lines fails later and is reported there.
    return SystemError(errno);
  }
  return true;
}

bool TermiosSerial::GetModemLines(ModemLines& lines) {
  if (!CheckOpen()) return false;
  int bits = 0;
  if (::ioctl(fd_, TIOCMGET, &bits) != 0) return SystemError(errno);
  lines.cts = (bits & TIOCM_CTS) != 0;
  lines.dsr = (bits & TIOCM_DSR) != 0;
  lines.dcd = (bits & TIOCM_CAR) != 0;
  return true;
}

DsrReport TermiosSerial::TakeDsrChange(DsrChange& change) {
  std::lock_guard<std::mutex> lock(linesMutex_);
  if (fd_ < 0 || !tellsDsr_) return DsrReport::CannotTell;
  return dsrChanges_.Take(clock_.Ticks(), change) ? DsrReport::Changed : DsrReport::NoChange;
}

int32_t TermiosSerial::MsToUnsignalledInput() {
  std::lock_guard<std::mutex> lock(inputMutex_);
  return reading_ ? kEverythingSignalled : 1;
}

bool TermiosSerial::QueuedInput(int& count) {
  if (!CheckOpen()) return false;
  std::lock_guard<std::mutex> lock(inputMutex_);
  int device = 0;
  if (!reading_ && ::ioctl(fd_, FIONREAD, &device) != 0) return SystemError(errno);
  count = static_cast<int>(input_.size()) + device;
  return true;
}

bool TermiosSerial::ReadByte(uint8_t& byte) {
  if (!CheckOpen()) return false;
  std::lock_guard<std::mutex> lock(inputMutex_);
  if (!input_.empty()) {
    byte = input_.front();
    input_.pop_front();
    return true;
  }
  if (reading_) return SystemError(EAGAIN);
  for (;;) {
    const ssize_t n = ::read(fd_, &byte, 1);
    if (n == 1) return true;
    if (n == 0) return SystemError(EAGAIN);
    if (errno != EINTR) return SystemError(errno);
  }
}

bool TermiosSerial::WriteByte(uint8_t byte) {
  if (!CheckOpen()) return false;
  using std::chrono::steady_clock;
  const steady_clock::time_point deadline =
      steady_clock::now() + std::chrono::milliseconds(writeTimeoutMs_);
  for (;;) {
    const ssize_t n = ::write(fd_, &byte, 1);
    if (n == 1) return true;
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && errno != EAGAIN) return SystemError(errno);
    // The output queue is full: the device holds CTS off, or the line is slower than the writes.
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - steady_clock::now());
    if (left.count() <= 0) {
      return Failure("The device took no data for " + std::to_string(writeTimeoutMs_) +
                     " ms (it holds its CTS line off)");
    }
    pollfd entry{fd_, POLLOUT, 0};
    const int ready = ::poll(&entry, 1, static_cast<int>(left.count()));
    if (ready < 0 && errno != EINTR) return SystemError(errno);
    if (ready > 0 && (entry.revents & POLLOUT) == 0) return SystemError(EIO);  // hung up
  }
}

bool TermiosSerial::Purge() {
  if (!CheckOpen()) return false;
  std::lock_guard<std::mutex> lock(inputMutex_);
  input_.clear();
  return ::tcflush(fd_, TCIOFLUSH) == 0 || SystemError(errno);
}

// A POSIX port keeps no error state that blocks further transfers; nothing to clear.
bool TermiosSerial::ClearError() { return CheckOpen(); }

void TermiosSerial::Close() {
  if (fd_ < 0) return;
  lineWatch_.Stop();
  StopReader();
  {
    std::lock_guard<std::mutex> lock(inputMutex_);
    input_.clear();
    reading_ = false;
  }
  ::close(fd_);  // also releases the advisory lock
  fd_ = -1;
}

}  // namespace mirel
