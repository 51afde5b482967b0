#include "platform/rfc2217_serial.h"

#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <strings.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>

#include "platform/errno_text.h"

namespace mirel {
namespace {

using telnet::ComPortCommand;

constexpr char kScheme[] = "rfc2217://";
constexpr size_t kSchemeLength = sizeof(kScheme) - 1;

// Modem lines the client wants to hear about: CTS, DSR and DCD with their changes.
constexpr uint8_t kModemStateMask = telnet::kModemCts | telnet::kModemDsr | telnet::kModemDcd |
                                    telnet::kModemDeltaCts | telnet::kModemDeltaDsr |
                                    telnet::kModemDeltaDcd;

// More than a real port's input queue; bytes beyond it are lost as in a receiver overrun.
constexpr size_t kInputLimit = 65536;

class Deadline {
 public:
  explicit Deadline(int ms)
      : end_(std::chrono::steady_clock::now() + std::chrono::milliseconds(ms)) {}
  // Milliseconds left, rounded up, 0 once passed.
  int Remaining() const {
    const auto left = end_ - std::chrono::steady_clock::now();
    if (left <= std::chrono::steady_clock::duration::zero()) return 0;
    return static_cast<int>(std::chrono::ceil<std::chrono::milliseconds>(left).count());
  }

 private:
  std::chrono::steady_clock::time_point end_;
};

// Waits for events on one descriptor; 0 on timeout, -1 on error, else the returned events.
int PollOne(int fd, short events, int timeoutMs) {
  pollfd entry{fd, events, 0};
  const int result = poll(&entry, 1, timeoutMs);
  if (result <= 0) return result;
  return entry.revents;
}

// Splits "host:port" or "[v6-address]:port".
bool SplitHostPort(const std::string& address, std::string& host, std::string& port) {
  size_t colon;
  if (!address.empty() && address.front() == '[') {
    const size_t close = address.find(']');
    if (close == std::string::npos || close + 1 >= address.size() || address[close + 1] != ':') {
      return false;
    }
    host = address.substr(1, close - 1);
    colon = close + 1;
  } else {
    colon = address.rfind(':');
    if (colon == std::string::npos) return false;
    host = address.substr(0, colon);
    if (host.find(':') != std::string::npos) return false;
  }
  port = address.substr(colon + 1);
  if (host.empty() || port.empty() || port.size() > 5) return false;
  if (!std::all_of(port.begin(), port.end(), [](char c) { return c >= '0' && c <= '9'; })) {
    return false;
  }
  const int number = std::stoi(port);
  return number >= 1 && number <= 65535;
}

// Groups of SET-CONTROL values: an answer belongs to the request of its group.
int ControlGroup(uint8_t value) {
  if (value <= telnet::kControlHardwareFlow) return 0;
  if (value <= telnet::kControlBreakOff) return 1;
  if (value <= telnet::kControlDtrOff) return 2;
  if (value <= telnet::kControlRtsOff) return 3;
  return 4;
}

bool IsLineSetting(uint8_t command) {
  switch (static_cast<ComPortCommand>(command)) {
    case ComPortCommand::SetBaudRate:
    case ComPortCommand::SetDataSize:
    case ComPortCommand::SetParity:
    case ComPortCommand::SetStopSize:
      return true;
    default:
      return false;
  }
}

std::string DescribeValue(uint8_t command, const std::vector<uint8_t>& value) {
  uint32_t baudRate = 0;
  if (static_cast<ComPortCommand>(command) == ComPortCommand::SetBaudRate &&
      telnet::ParseBaudRate(value, baudRate)) {
    return std::to_string(baudRate);
  }
  std::string text;
  for (const uint8_t byte : value) {
    if (!text.empty()) text += ' ';
    text += std::to_string(byte);
  }
  return text.empty() ? "nothing" : text;
}

const char* SettingName(uint8_t command) {
  switch (static_cast<ComPortCommand>(command)) {
    case ComPortCommand::SetBaudRate:
      return "bit rate";
    case ComPortCommand::SetDataSize:
      return "data bits";
    case ComPortCommand::SetParity:
      return "parity";
    case ComPortCommand::SetStopSize:
      return "stop bits";
    default:
      return "setting";
  }
}

telnet::TelnetNegotiator ClientNegotiator() {
  return telnet::TelnetNegotiator(
      {telnet::kOptionComPort, telnet::kOptionBinary, telnet::kOptionSuppressGoAhead},
      {telnet::kOptionComPort, telnet::kOptionBinary, telnet::kOptionSuppressGoAhead});
}

}  // namespace

bool IsRfc2217Url(const std::string& device) {
  return device.size() >= kSchemeLength && strncasecmp(device.c_str(), kScheme, kSchemeLength) == 0;
}

std::unique_ptr<SerialBackend> MakeRfc2217Serial(const std::string& url) {
  return std::make_unique<Rfc2217Serial>(url);
}

Rfc2217Serial::Rfc2217Serial(std::string url, Rfc2217Timeouts timeouts)
    : url_(std::move(url)), timeouts_(timeouts), negotiator_(ClientNegotiator()) {
  urlValid_ = IsRfc2217Url(url_) && SplitHostPort(url_.substr(kSchemeLength), host_, port_);
}

Rfc2217Serial::~Rfc2217Serial() { Close(); }

bool Rfc2217Serial::Open() {
  Lock lock(mutex_);
  if (connection_ != Connection::Closed) return true;
  if (!urlValid_) {
    lastError_ = url_ + ": not a network serial port address of the form rfc2217://host:port";
    return false;
  }
  if (!Connect()) return false;
  stopReader_ = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
  if (stopReader_ < 0) {
    Fail("cannot start the reader", errno);
    close(socket_);
    socket_ = -1;
    return false;
  }
  connection_ = Connection::Open;
  reader_ = std::thread(&Rfc2217Serial::ReadSocket, this);
  if (!Negotiate(lock)) {
    lock.unlock();
    Close();
    return false;
  }
  return true;
}

bool Rfc2217Serial::IsOpen() const {
  Lock lock(mutex_);
  return connection_ != Connection::Closed;
}

bool Rfc2217Serial::Connect() {
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* addresses = nullptr;
  const int resolved = getaddrinfo(host_.c_str(), port_.c_str(), &hints, &addresses);
  if (resolved != 0) {
    lastError_ = host_ + ":" + port_ + ": cannot resolve the host: " + gai_strerror(resolved);
    return false;
  }
  const Deadline deadline(timeouts_.connect);
  int error = ETIMEDOUT;
  for (const addrinfo* address = addresses; address != nullptr && socket_ < 0;
       address = address->ai_next) {
    const int fd = socket(address->ai_family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0) {
      error = errno;
      continue;
    }
    if (connect(fd, address->ai_addr, address->ai_addrlen) == 0) {
      socket_ = fd;
    } else if (errno == EINPROGRESS) {
      int events;
      do {
        events = PollOne(fd, POLLOUT, deadline.Remaining());
      } while (events < 0 && errno == EINTR);
      socklen_t length = sizeof(error);
      if (events == 0) {
        error = ETIMEDOUT;
      } else if (getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &length) == 0 && error == 0) {
        socket_ = fd;
      }
    } else {
      error = errno;
    }
    if (socket_ != fd) close(fd);
  }
  freeaddrinfo(addresses);
  if (socket_ < 0) return Fail("cannot connect", error);
  const int on = 1;
  setsockopt(socket_, IPPROTO_TCP, TCP_NODELAY, &on, sizeof(on));
  return true;
}

bool Rfc2217Serial::Negotiate(Lock& lock) {
  std::vector<uint8_t> out;
  negotiator_.RequestLocal(telnet::kOptionComPort, out);
  negotiator_.RequestLocal(telnet::kOptionBinary, out);
  negotiator_.RequestRemote(telnet::kOptionBinary, out);
  negotiator_.RequestLocal(telnet::kOptionSuppressGoAhead, out);
  negotiator_.RequestRemote(telnet::kOptionSuppressGoAhead, out);
  if (!Send(lock, out)) return false;
  using State = telnet::TelnetNegotiator::OptionState;
  if (!WaitFor(lock, timeouts_.optionAgreed,
               [&] { return negotiator_.Local(telnet::kOptionComPort) != State::Asked; })) {
    return false;
  }
  if (negotiator_.Local(telnet::kOptionComPort) != State::On) {
    return Fail("the server does not offer serial port control (RFC 2217)");
  }
  out.clear();
  const uint8_t mask[] = {kModemStateMask};
  telnet::AppendComPort(out, ComPortCommand::SetModemStateMask, mask);
  telnet::AppendComPort(out, ComPortCommand::NotifyModemState, {});  // a poll
  if (!Send(lock, out)) return false;
  // A server that never reports its lines leaves them off.
  return WaitFor(lock, timeouts_.firstModemState, [&] { return modemStateSeen_; });
}

bool Rfc2217Serial::Configure(const LineSettings& settings) {
  Lock lock(mutex_);
  if (!RequireConnection()) return false;
  const auto baudRate = telnet::BaudRateValue(settings.baudRate);
  const struct {
    ComPortCommand command;
    std::vector<uint8_t> value;
    bool controlLine;
  } requests[] = {
      {ComPortCommand::SetBaudRate, {baudRate.begin(), baudRate.end()}, false},
      {ComPortCommand::SetDataSize, {settings.dataBits}, false},
      {ComPortCommand::SetParity, {telnet::ParityCode(settings.parity)}, false},
      {ComPortCommand::SetStopSize, {telnet::StopSizeCode(settings.stopBits)}, false},
      {ComPortCommand::SetControl,
       {settings.rtsCtsFlow ? telnet::kControlHardwareFlow : telnet::kControlNoFlow},
       false},
      {ComPortCommand::SetControl,
       {settings.dtrOn ? telnet::kControlDtrOn : telnet::kControlDtrOff},
       true},
      {ComPortCommand::SetControl, {telnet::kControlRtsOn}, true},
  };
  std::vector<uint8_t> out;
  pending_.clear();
  answerMismatch_.clear();
  for (const auto& request : requests) {
    telnet::AppendComPort(out, request.command, request.value);
    pending_.push_back({static_cast<uint8_t>(request.command), request.value, request.controlLine});
  }
  const bool connected = Send(lock, out) && WaitForAnswers(lock);
  pending_.clear();
  if (!connected) return false;
  if (!answerMismatch_.empty()) return Fail(answerMismatch_);
  return true;
}

bool Rfc2217Serial::WaitForAnswers(Lock& lock) {
  const auto settingsPending = [&] {
    return std::any_of(pending_.begin(), pending_.end(),
                       [](const PendingAnswer& answer) { return !answer.controlLine; });
  };
  return WaitFor(lock, timeouts_.settingsAnswer, [&] { return !settingsPending(); }) &&
         WaitFor(lock, timeouts_.controlLineAnswer, [&] { return pending_.empty(); });
}

bool Rfc2217Serial::GetModemLines(ModemLines& lines) {
  Lock lock(mutex_);
  if (connection_ == Connection::Closed) return Fail("the port is not open");
  lines = connection_ == Connection::Open ? telnet::ModemLinesOf(modemState_) : ModemLines{};
  return true;
}

DsrReport Rfc2217Serial::TakeDsrChange(DsrChange& change) {
  Lock lock(mutex_);
  if (connection_ == Connection::Closed) return DsrReport::CannotTell;
  return dsrChanges_.Take(clock_.Ticks(), change) ? DsrReport::Changed : DsrReport::NoChange;
}

bool Rfc2217Serial::QueuedInput(int& count) {
  Lock lock(mutex_);
  if (connection_ == Connection::Closed) return Fail("the port is not open");
  count = static_cast<int>(input_.size());
  return true;
}

bool Rfc2217Serial::ReadByte(uint8_t& byte) {
  Lock lock(mutex_);
  if (connection_ == Connection::Closed) return Fail("the port is not open");
  if (input_.empty()) return Fail("no received byte is waiting");
  byte = input_.front();
  input_.pop_front();
  return true;
}

bool Rfc2217Serial::WriteByte(uint8_t byte) { return WriteBytes({&byte, 1}); }

bool Rfc2217Serial::WriteBytes(std::span<const uint8_t> bytes) {
  Lock lock(mutex_);
  if (!RequireConnection()) return false;
  std::vector<uint8_t> out;
  for (const uint8_t byte : bytes) telnet::AppendData(out, byte);
  return Send(lock, out);
}

bool Rfc2217Serial::Purge() {
  Lock lock(mutex_);
  if (!RequireConnection()) return false;
  input_.clear();
  const uint8_t both[] = {telnet::kPurgeBoth};
  std::vector<uint8_t> out;
  telnet::AppendComPort(out, ComPortCommand::PurgeData, both);
  discardUntilPurged_ = true;
  const bool connected =
      Send(lock, out) && WaitFor(lock, timeouts_.purgeAnswer, [&] { return !discardUntilPurged_; });
  // Without an answer everything received meanwhile counts as purged.
  discardUntilPurged_ = false;
  return connected;
}

bool Rfc2217Serial::ClearError() {
  Lock lock(mutex_);
  if (connection_ == Connection::Closed) return Fail("the port is not open");
  return true;
}

void Rfc2217Serial::Close() {
  StopReader();
  Lock lock(mutex_);
  if (socket_ >= 0) close(socket_);
  socket_ = -1;
  connection_ = Connection::Closed;
  decoder_.Reset();
  negotiator_ = ClientNegotiator();
  output_.clear();
  input_.clear();
  modemState_ = 0;
  modemStateSeen_ = false;
  dsrChanges_.Reset();
  discardUntilPurged_ = false;
  pending_.clear();
}

std::string Rfc2217Serial::LastErrorText() const {
  Lock lock(mutex_);
  return lastError_;
}

void Rfc2217Serial::ReadSocket() {
  uint8_t buffer[4096];
  for (;;) {
    pollfd entries[2] = {{socket_, POLLIN, 0}, {stopReader_, POLLIN, 0}};
    const int ready = poll(entries, 2, -1);
    const int pollError = errno;
    if (ready < 0 && pollError == EINTR) continue;
    if (ready > 0 && entries[1].revents != 0) return;  // Close
    const ssize_t received = ready < 0 ? -1 : recv(socket_, buffer, sizeof(buffer), MSG_DONTWAIT);
    const int error = ready < 0 ? pollError : errno;
    Lock lock(mutex_);
    if (received > 0) {
      decoder_.Feed(std::span(buffer, static_cast<size_t>(received)), *this);
      const bool connected = TrySend();  // negotiation replies
      changed_.notify_all();
      Wake();
      if (!connected) return;
    } else if (received == 0) {
      Lose("connection closed by the server");
      return;
    } else if (error != EAGAIN && error != EWOULDBLOCK && error != EINTR) {
      Lose(ready < 0 ? "cannot wait for the network" : "connection lost", error);
      return;
    }
  }
}

void Rfc2217Serial::StopReader() {
  if (reader_.joinable()) {
    const uint64_t one = 1;
    [[maybe_unused]] const ssize_t written = write(stopReader_, &one, sizeof(one));
    reader_.join();
  }
  if (stopReader_ >= 0) close(stopReader_);
  stopReader_ = -1;
}

void Rfc2217Serial::OnData(uint8_t byte) {
  if (discardUntilPurged_ || input_.size() >= kInputLimit) return;
  input_.push_back(byte);
}

void Rfc2217Serial::OnNegotiation(uint8_t verb, uint8_t option) {
  negotiator_.Receive(verb, option, output_);
}

void Rfc2217Serial::OnComPort(uint8_t command, std::span<const uint8_t> value) {
  if (command == telnet::ServerCode(ComPortCommand::NotifyModemState)) {
    if (!value.empty()) NoteModemState(value[0] & telnet::kModemLineBits);
    return;
  }
  if (command == telnet::ServerCode(ComPortCommand::PurgeData)) discardUntilPurged_ = false;
  if (command >= telnet::kServerOffset && command <= telnet::kServerOffset + telnet::kLastCommand) {
    TakeAnswer(static_cast<uint8_t>(command - telnet::kServerOffset), value);
  }
}

void Rfc2217Serial::NoteModemState(uint8_t state) {
  modemState_ = state;
  modemStateSeen_ = true;
  dsrChanges_.Note(telnet::ModemLinesOf(state).dsr, clock_.Ticks());
}

void Rfc2217Serial::TakeAnswer(uint8_t command, std::span<const uint8_t> value) {
  const bool isControl = static_cast<ComPortCommand>(command) == ComPortCommand::SetControl;
  const auto request = std::find_if(pending_.begin(), pending_.end(), [&](const auto& pending) {
    return pending.command == command &&
           (!isControl || (!value.empty() && !pending.value.empty() &&
                           ControlGroup(value[0]) == ControlGroup(pending.value[0])));
  });
  if (request == pending_.end()) return;  // unasked, or too late
  if (IsLineSetting(command) && answerMismatch_.empty() &&
      !std::equal(value.begin(), value.end(), request->value.begin(), request->value.end())) {
    answerMismatch_ = std::string("the server set the ") + SettingName(command) + " to " +
                      DescribeValue(command, {value.begin(), value.end()}) + " instead of " +
                      DescribeValue(command, request->value);
  }
  pending_.erase(request);
}

bool Rfc2217Serial::Send(Lock& lock, const std::vector<uint8_t>& bytes) {
  output_.insert(output_.end(), bytes.begin(), bytes.end());
  const Deadline deadline(timeouts_.send);
  while (true) {
    if (!TrySend()) return RequireConnection();
    if (output_.empty()) return true;
    const int remaining = deadline.Remaining();
    if (remaining == 0) return Fail("cannot send", ETIMEDOUT);
    lock.unlock();
    const int ready = PollOne(socket_, POLLOUT, remaining);
    const int error = errno;
    lock.lock();
    if (ready < 0 && error != EINTR) {
      Lose("cannot wait for the network", error);
      return RequireConnection();
    }
  }
}

bool Rfc2217Serial::TrySend() {
  if (connection_ != Connection::Open) return false;
  while (!output_.empty()) {
    const ssize_t sent = send(socket_, output_.data(), output_.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
    if (sent > 0) {
      output_.erase(output_.begin(), output_.begin() + sent);
    } else if (errno == EAGAIN || errno == EWOULDBLOCK) {
      return true;
    } else if (errno != EINTR) {
      return Lose("connection lost", errno);
    }
  }
  return true;
}

template <typename Done>
bool Rfc2217Serial::WaitFor(Lock& lock, int timeoutMs, Done done) {
  changed_.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                    [&] { return connection_ != Connection::Open || done(); });
  return RequireConnection();
}

bool Rfc2217Serial::RequireConnection() {
  if (connection_ == Connection::Closed) return Fail("the port is not open");
  if (connection_ == Connection::Lost) {
    lastError_ = lossText_;
    return false;
  }
  return true;
}

std::string Rfc2217Serial::Describe(const std::string& what, int error) const {
  std::string text = (urlValid_ ? host_ + ":" + port_ : url_) + ": " + what;
  if (error != 0) text += ": " + ErrnoText(error);
  return text;
}

bool Rfc2217Serial::Fail(const std::string& what, int error) {
  lastError_ = Describe(what, error);
  return false;
}

bool Rfc2217Serial::Lose(const std::string& what, int error) {
  if (connection_ != Connection::Open) return false;
  lossText_ = Describe(what, error);
  connection_ = Connection::Lost;
  dsrChanges_.Note(false, clock_.Ticks());
  changed_.notify_all();
  Wake();
  return false;
}

}  // namespace mirel
