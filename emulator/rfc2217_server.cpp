/*
 * Offers one ModuleEndpoint to one TCP client at a time as a serial port over Telnet with the RFC
 * 2217 Com Port option. A single thread in Run waits on the wake-up descriptor, the listening
 * socket and the client. Session::Receive decodes the client's bytes into endpoint writes and
 * setting changes, and Session::Service then collects modem state and due bytes in output_ and
 * sends them. Other threads reach the session only through the endpoint's listener calls, which do
 * no more than wake Run. A copy of the client's settings is shared under settingsMutex_.
 */
#include "rfc2217_server.h"

#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

#include "platform/errno_text.h"
#include "platform/telnet_codec.h"

namespace mirel::emu {
namespace {

using telnet::ComPortCommand;

// Bytes for the client not yet taken by the network above which the endpoint is left to hold them.
constexpr size_t kOutputLimit = 65536;
constexpr char kSignature[] = "Pelta module emulator";

// Used for the server's copy and for each new session, so a client never inherits the settings of
// the one before. They agree with a session's initial flowControl_ and rtsOn_.
LineSettings InitialSettings() {
  LineSettings settings;
  settings.dtrOn = false;
  settings.rtsCtsFlow = false;
  return settings;
}

std::string SystemError(const std::string& what, int error) {
  return what + ": " + ErrnoText(error);
}

}  // namespace

// One connected client: its Telnet state, its line settings and the bytes due to it. It listens to
// the endpoint while it serves it, so that line changes and bytes the module sends of its own
// accord wake the serving thread at once.
class Rfc2217Server::Session final : public telnet::TelnetDecoder::Handler,
                                     private EndpointListener {
 public:
  Session(int fd, Rfc2217Server& server)
      : fd_(fd),
        server_(server),
        endpoint_(server.endpoint_),
        negotiator_(
            {telnet::kOptionComPort, telnet::kOptionBinary, telnet::kOptionSuppressGoAhead},
            {telnet::kOptionComPort, telnet::kOptionBinary, telnet::kOptionSuppressGoAhead}) {
    // Only queues the offer in output_; it goes out with the first Service, which Run calls in the
    // same pass as Accept.
    negotiator_.RequestLocal(telnet::kOptionComPort, output_);
    server_.PublishSettings(settings_);
    // Comes last, since the endpoint may call the listener from another thread as soon as it is
    // registered.
    endpoint_.SetListener(this);
  }
  ~Session() override {
    // Must come before the members go. PeltaModule calls its listener under the mutex that
    // SetListener takes, so afterwards no call into this object can be under way.
    endpoint_.SetListener(nullptr);
    close(fd_);
  }
  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;

  int Descriptor() const { return fd_; }
  bool HasOutput() const { return !output_.empty(); }
  // How long the serving thread may wait before the endpoint needs serving again (-1: until the
  // client, the network or the endpoint's listener wakes it).
  int MsToService() {
    // In both cases Service would leave due bytes in the endpoint, whose waiting time would then
    // be 0 and keep the thread spinning. A resume command or room in the socket wakes it instead.
    if (suspended_ || output_.size() >= kOutputLimit) return -1;
    return endpoint_.MsToNextActivity();
  }

  // Takes what the client sent; false once it is gone.
  bool Receive() {
    uint8_t buffer[4096];
    // Reads until the socket is empty. A result of 0 means that the client closed the connection;
    // it is tested before errno, which is set only on failure.
    while (true) {
      const ssize_t received = recv(fd_, buffer, sizeof(buffer), MSG_DONTWAIT);
      if (received > 0) {
        decoder_.Feed(std::span(buffer, static_cast<size_t>(received)), *this);
      } else if (received < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
        return true;
      } else if (received == 0 || errno != EINTR) {
        return false;
      }
    }
  }

  // Reports modem line changes, queues the bytes the endpoint has due and sends; false once the
  // client is gone.
  bool Service() {
    // The listener call only wakes the thread, so the lines are compared here on each pass. A
    // change is queued ahead of the data bytes read in the same pass.
    NoteModemState(false);
    uint8_t byte;
    // At the limit the remaining bytes stay in the endpoint, and reading resumes once the client
    // has taken some.
    while (!suspended_ && output_.size() < kOutputLimit &&
           endpoint_.HostRead(byte, settings_.baudRate)) {
      telnet::AppendData(output_, byte);
    }
    return Send();
  }

 private:
  // May run on any thread and with the endpoint's mutex held, so it must neither touch session
  // state nor call the endpoint.
  void LinesChanged(const ModemLines&, uint32_t) override { server_.Wake(); }
  void BytesQueued() override { server_.Wake(); }

  // Each byte is written at the rate in force when it is decoded, so a rate change in the middle
  // of the stream applies to the bytes after it.
  void OnData(uint8_t byte) override { endpoint_.HostWrite(byte, settings_.baudRate); }

  void OnNegotiation(uint8_t verb, uint8_t option) override {
    negotiator_.Receive(verb, option, output_);
    using State = telnet::TelnetNegotiator::OptionState;
    // Either direction of the option is enough. The first agreement forces a report, so the client
    // learns the lines without waiting for a change; agreed_ then stays set for the session.
    if (!agreed_ && (negotiator_.Remote(telnet::kOptionComPort) == State::On ||
                     negotiator_.Local(telnet::kOptionComPort) == State::On)) {
      agreed_ = true;
      NoteModemState(true);
    }
  }

  // A setting command is answered with the value now in force, which tells the client whether its
  // request was taken. A value of the wrong length gets no answer.
  void OnComPort(uint8_t command, std::span<const uint8_t> value) override {
    const uint8_t first = value.empty() ? 0 : value[0];
    switch (static_cast<ComPortCommand>(command)) {
      case ComPortCommand::Signature:
        // An empty signature asks for ours; a text is the client's own and needs no answer. The
        // size is reduced by one to leave out the terminating zero.
        if (value.empty()) {
          Answer(command,
                 std::span(reinterpret_cast<const uint8_t*>(kSignature), sizeof(kSignature) - 1));
        }
        break;
      case ComPortCommand::SetBaudRate:
        SetBaudRate(value);
        break;
      case ComPortCommand::SetDataSize:
        if (value.size() != 1) break;
        // Anything outside 5 to 8 leaves the setting alone: with 8 in force, a request for 9 or
        // the query 0 is answered with 8.
        if (first >= 5 && first <= 8) settings_.dataBits = first;
        AnswerByte(command, settings_.dataBits);
        break;
      case ComPortCommand::SetParity:
        if (value.size() != 1) break;
        telnet::ParityOfCode(first, settings_.parity);
        AnswerByte(command, telnet::ParityCode(settings_.parity));
        break;
      case ComPortCommand::SetStopSize:
        if (value.size() != 1) break;
        telnet::StopBitsOfCode(first, settings_.stopBits);
        AnswerByte(command, telnet::StopSizeCode(settings_.stopBits));
        break;
      case ComPortCommand::SetControl:
        if (value.size() == 1) SetControl(first);
        break;
      case ComPortCommand::NotifyLineState:
        AnswerByte(command, 0);  // the emulated line never has errors
        break;
      case ComPortCommand::NotifyModemState:
        NoteModemState(true);
        break;
      case ComPortCommand::FlowControlSuspend:
        // Stops only the reading of data from the endpoint; command answers and modem states still
        // go out.
        suspended_ = true;
        break;
      case ComPortCommand::FlowControlResume:
        suspended_ = false;
        break;
      case ComPortCommand::SetLineStateMask:
        // Confirmed but not kept, since the line state is reported only on request and is always
        // 0.
        if (value.size() == 1) AnswerByte(command, first);
        break;
      case ComPortCommand::SetModemStateMask:
        if (value.size() != 1) break;
        modemMask_ = first;
        AnswerByte(command, first);
        break;
      case ComPortCommand::PurgeData:
        if (value.size() == 1) Purge(first);
        break;
      default:
        break;  // server codes or unknown commands from a confused client
    }
    server_.PublishSettings(settings_);
  }

  void SetBaudRate(std::span<const uint8_t> value) {
    uint32_t baudRate = 0;
    if (!telnet::ParseBaudRate(value, baudRate)) return;
    // A rate of 0 is a query and changes nothing. Any other rate is accepted, even one the module
    // is not using: the mismatch then shows as garbled bytes in both directions, as on a real
    // line.
    if (baudRate != 0) settings_.baudRate = baudRate;
    const auto answer = telnet::BaudRateValue(settings_.baudRate);
    Answer(static_cast<uint8_t>(ComPortCommand::SetBaudRate), answer);
  }

  void SetControl(uint8_t value) {
    // Settings are confirmed by repeating the code; the queries replace it with the code of the
    // current state.
    uint8_t answer = value;
    switch (value) {
      case telnet::kControlFlowQuery:
        answer = flowControl_;
        break;
      case telnet::kControlNoFlow:
      case telnet::kControlXonXoffFlow:
      case telnet::kControlHardwareFlow:
        // The exact code is kept for later queries, while the published settings only tell whether
        // hardware flow control is on.
        flowControl_ = value;
        settings_.rtsCtsFlow = value == telnet::kControlHardwareFlow;
        break;
      case telnet::kControlBreakQuery:
        answer = breakOn_ ? telnet::kControlBreakOn : telnet::kControlBreakOff;
        break;
      case telnet::kControlBreakOn:
      case telnet::kControlBreakOff:
        // Break and RTS are remembered just to answer queries; neither reaches the endpoint or the
        // published settings.
        breakOn_ = value == telnet::kControlBreakOn;
        break;
      case telnet::kControlDtrQuery:
        answer = settings_.dtrOn ? telnet::kControlDtrOn : telnet::kControlDtrOff;
        break;
      case telnet::kControlDtrOn:
      case telnet::kControlDtrOff:
        settings_.dtrOn = value == telnet::kControlDtrOn;
        break;
      case telnet::kControlRtsQuery:
        answer = rtsOn_ ? telnet::kControlRtsOn : telnet::kControlRtsOff;
        break;
      case telnet::kControlRtsOn:
      case telnet::kControlRtsOff:
        rtsOn_ = value == telnet::kControlRtsOn;
        break;
      default:
        break;  // inbound flow settings: nothing to do on an emulated line, confirmed as asked
    }
    AnswerByte(static_cast<uint8_t>(ComPortCommand::SetControl), answer);
  }

  void Purge(uint8_t which) {
    switch (which) {
      case telnet::kPurgeReceive:
      case telnet::kPurgeBoth:
        endpoint_.HostPurge();
        break;
      case telnet::kPurgeTransmit:
        break;  // bytes from the client reach the endpoint at once; none wait here
      default:
        // An unknown purge code is neither carried out nor confirmed.
        return;
    }
    AnswerByte(static_cast<uint8_t>(ComPortCommand::PurgeData), which);
  }

  // Sends the modem state when a line the client listens to changed, or when forced.
  void NoteModemState(bool force) {
    const uint8_t state = telnet::ModemStateOf(endpoint_.Lines());
    const uint8_t changed = state ^ modemState_;
    // Updated even when nothing is sent, so the delta bits describe changes since the last look,
    // not since the last report.
    modemState_ = state;
    if (!agreed_ || (!force && (changed & modemMask_) == 0)) return;
    uint8_t deltas = 0;
    if (changed & telnet::kModemCts) deltas |= telnet::kModemDeltaCts;
    if (changed & telnet::kModemDsr) deltas |= telnet::kModemDeltaDsr;
    if (changed & telnet::kModemDcd) deltas |= telnet::kModemDeltaDcd;
    AnswerByte(static_cast<uint8_t>(ComPortCommand::NotifyModemState),
               static_cast<uint8_t>((state | deltas) & modemMask_));
  }

  void Answer(uint8_t command, std::span<const uint8_t> value) {
    // RFC 2217 tells answers from requests by an offset on the command code: command 1 is answered
    // as 101.
    telnet::AppendComPort(output_, static_cast<uint8_t>(command + telnet::kServerOffset), value);
  }

  void AnswerByte(uint8_t command, uint8_t value) {
    const uint8_t bytes[] = {value};
    Answer(command, bytes);
  }

  // Sends what the network takes without waiting; false once the client is gone.
  bool Send() {
    while (!output_.empty()) {
      // Without MSG_NOSIGNAL, writing to a connection the client has closed would raise SIGPIPE,
      // which by default ends the process.
      const ssize_t sent = send(fd_, output_.data(), output_.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
      if (sent > 0) {
        // The network may take only part; the rest stays at the front, and HasOutput makes Run
        // wait until the socket is writable.
        output_.erase(output_.begin(), output_.begin() + sent);
      } else if (errno == EAGAIN || errno == EWOULDBLOCK) {
        return true;
      } else if (errno != EINTR) {
        return false;
      }
    }
    return true;
  }

  const int fd_;
  Rfc2217Server& server_;
  ModuleEndpoint& endpoint_;
  telnet::TelnetDecoder decoder_;
  telnet::TelnetNegotiator negotiator_;
  // Data, command answers and negotiation share this one buffer, so they reach the client in the
  // order they were queued.
  std::vector<uint8_t> output_;
  LineSettings settings_ = InitialSettings();
  uint8_t flowControl_ = telnet::kControlNoFlow;
  bool breakOn_ = false;
  bool rtsOn_ = false;
  uint8_t modemMask_ = 0xFF;
  uint8_t modemState_ = 0;  // line bits last seen on the endpoint
  bool agreed_ = false;     // the client took the Com Port option
  bool suspended_ = false;  // the client asked us to hold its data
};

Rfc2217Server::Rfc2217Server(ModuleEndpoint& endpoint)
    : endpoint_(endpoint), settings_(InitialSettings()) {}

Rfc2217Server::~Rfc2217Server() { Stop(); }

// Has the socket listening and the wake-up descriptor ready before the thread starts, so on
// success clients can connect at once. On failure lastError_ holds the reason and no descriptor
// stays open.
bool Rfc2217Server::Start(const std::string& bindAddress, uint16_t port) {
  if (thread_.joinable()) {
    lastError_ = "the server is already running";
    return false;
  }
  const std::string where = bindAddress + ":" + std::to_string(port);
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  hints.ai_flags = AI_PASSIVE | AI_NUMERICSERV;
  addrinfo* addresses = nullptr;
  const int resolved =
      getaddrinfo(bindAddress.c_str(), std::to_string(port).c_str(), &hints, &addresses);
  if (resolved != 0) {
    lastError_ = where + ": cannot resolve the address: " + gai_strerror(resolved);
    return false;
  }
  // Only the first address found is used.
  listener_ = socket(addresses->ai_family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  const int on = 1;
  // The chain stops at the first call that fails. SO_REUSEADDR allows a restart on the same port
  // while connections of the previous run are still in TIME_WAIT.
  bool listening =
      listener_ >= 0 && setsockopt(listener_, SOL_SOCKET, SO_REUSEADDR, &on, sizeof(on)) == 0 &&
      bind(listener_, addresses->ai_addr, addresses->ai_addrlen) == 0 && listen(listener_, 4) == 0;
  freeaddrinfo(addresses);
  sockaddr_storage bound{};
  socklen_t length = sizeof(bound);
  // Asks the socket for its real port, because with port 0 the system chooses one.
  listening = listening &&
              getsockname(listener_, reinterpret_cast<sockaddr*>(&bound), &length) == 0 &&
              (wake_ = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC)) >= 0;
  if (!listening) {
    lastError_ = SystemError(where + ": cannot listen", errno);
    CloseDescriptors();
    return false;
  }
  port_ = ntohs(bound.ss_family == AF_INET6 ? reinterpret_cast<sockaddr_in6*>(&bound)->sin6_port
                                            : reinterpret_cast<sockaddr_in*>(&bound)->sin_port);
  // Must be cleared before the thread starts, or a server stopped earlier would leave Run at once.
  stopping_ = false;
  thread_ = std::thread(&Rfc2217Server::Run, this);
  return true;
}

// The flag is set before the wake-up, so the woken thread sees it. The descriptors are closed only
// after the join, when nothing polls them any more. Calling it again or without a running server
// does no harm, and Start may follow.
void Rfc2217Server::Stop() {
  if (thread_.joinable()) {
    stopping_ = true;
    Wake();
    thread_.join();
  }
  CloseDescriptors();
}

// The eventfd adds up the writes, so several wake-ups before the next pass merge into one. If its
// counter is full the write fails, but the descriptor is readable anyway and the thread wakes.
void Rfc2217Server::Wake() {
  const uint64_t one = 1;
  [[maybe_unused]] const ssize_t written = write(wake_, &one, sizeof(one));
}

LineSettings Rfc2217Server::ClientSettings() const {
  const std::lock_guard lock(settingsMutex_);
  return settings_;
}

void Rfc2217Server::PublishSettings(const LineSettings& settings) {
  const std::lock_guard lock(settingsMutex_);
  settings_ = settings;
}

void Rfc2217Server::Run() {
  std::unique_ptr<Session> session;
  while (!stopping_) {
    // poll skips an entry whose descriptor is -1 and leaves its revents at 0, so the third one is
    // harmless without a client.
    pollfd entries[3] = {{wake_, POLLIN, 0}, {listener_, POLLIN, 0}, {-1, 0, 0}};
    int timeoutMs = -1;
    if (session) {
      entries[2] = {session->Descriptor(),
                    static_cast<short>(POLLIN | (session->HasOutput() ? POLLOUT : 0)), 0};
      timeoutMs = session->MsToService();
    }
    if (poll(entries, 3, timeoutMs) < 0 && errno != EINTR) break;
    if (entries[0].revents & POLLIN) {
      uint64_t wakeUps = 0;
      // Reading sets the counter back to 0, without which poll would return at once forever. It
      // comes before the serving, so a wake-up during this pass leads to another one.
      [[maybe_unused]] const ssize_t read = ::read(wake_, &wakeUps, sizeof(wakeUps));
    }
    if (stopping_) break;
    if (entries[1].revents & POLLIN) Accept(session);
    if (!session) continue;
    const bool readable = (entries[2].revents & (POLLIN | POLLHUP | POLLERR)) != 0;
    // Service also runs when poll timed out, since the timeout means that an endpoint byte has
    // come due. Receive goes first, so answers to the client's commands leave in the same pass.
    if ((readable && !session->Receive()) || !session->Service()) {
      session.reset();
      clientConnected_ = false;
    }
  }
  // The session ends on this thread, while the wake-up descriptor its listener calls write to is
  // still open.
  session.reset();
  clientConnected_ = false;
}

void Rfc2217Server::Accept(std::unique_ptr<Session>& session) {
  const int fd = accept4(listener_, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
  if (fd < 0) return;
  // A second client is accepted and closed straight away; left alone, it would sit in the backlog
  // and keep the listening socket readable.
  if (session) {
    close(fd);  // the port is in use
    return;
  }
  const int on = 1;
  // Answers are often a single byte, such as the ready byte, which the network stack could
  // otherwise hold back to merge with later data.
  setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof(on));
  session = std::make_unique<Session>(fd, *this);
  clientConnected_ = true;
}

void Rfc2217Server::CloseDescriptors() {
  if (listener_ >= 0) close(listener_);
  if (wake_ >= 0) close(wake_);
  // With -1 in place a second call closes nothing, as when the destructor follows an explicit
  // Stop.
  listener_ = -1;
  wake_ = -1;
}

}  // namespace mirel::emu
