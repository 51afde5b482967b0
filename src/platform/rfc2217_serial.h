// A serial port on a network device server (ser2net, the module emulator, other RFC 2217
// servers), addressed as "rfc2217://host:port".
//
// The socket is non-blocking: received bytes are drained into a local buffer whenever the port is
// asked for its input queue, a byte or the modem lines, so reads never block. Each written byte is
// sent at once. Open, Configure and Purge wait a bounded time for the server's answers and carry
// on without the ones a server never sends. A lost connection reads as all modem lines off, and
// writes then fail. Exclusive use of the remote port is the server's business.
//
// Thread safety: not synchronised; the owner serialises all calls (see SerialBackend).
#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "platform/serial_backend.h"
#include "platform/telnet_codec.h"

namespace mirel {

// Waiting limits, in milliseconds.
struct Rfc2217Timeouts {
  int connect = 3000;           // TCP connection
  int optionAgreed = 3000;      // the server's DO for the Com Port option
  int firstModemState = 1000;   // the first modem state notification after the option
  int settingsAnswer = 1000;    // answers to the line settings and the flow control
  int controlLineAnswer = 100;  // further wait for DTR and RTS answers, which some servers omit
  int purgeAnswer = 1000;       // answer to a purge
  int send = 2000;              // a send that the network does not take
};

class Rfc2217Serial final : public SerialBackend, private telnet::TelnetDecoder::Handler {
 public:
  explicit Rfc2217Serial(std::string url, Rfc2217Timeouts timeouts = {});
  ~Rfc2217Serial() override;
  Rfc2217Serial(const Rfc2217Serial&) = delete;
  Rfc2217Serial& operator=(const Rfc2217Serial&) = delete;

  bool Open() override;
  bool IsOpen() const override;
  bool Configure(const LineSettings& settings) override;
  bool GetModemLines(ModemLines& lines) override;
  DsrReport TakeDsrChange(DsrChange& change) override;
  bool QueuedInput(int& count) override;
  bool ReadByte(uint8_t& byte) override;
  bool WriteByte(uint8_t byte) override;
  bool Purge() override;
  bool ClearError() override;
  void Close() override;
  std::string LastErrorText() const override;

 private:
  struct PendingAnswer {
    uint8_t command;
    std::vector<uint8_t> value;
    bool controlLine;  // DTR/RTS: awaited only briefly
  };

  void OnData(uint8_t byte) override;
  void OnNegotiation(uint8_t verb, uint8_t option) override;
  void OnComPort(uint8_t command, std::span<const uint8_t> value) override;
  void TakeAnswer(uint8_t command, std::span<const uint8_t> value);

  bool Connect();
  bool Negotiate();
  // Queues bytes behind what is still unsent and waits, up to the send limit, until the network
  // took all of it.
  bool Send(const std::vector<uint8_t>& bytes);
  // Sends what the network takes without waiting; false once the connection is gone.
  bool TrySend();
  // Reads what the socket holds without waiting; false once the connection is gone.
  bool Drain();
  // Waits for socket input until done() holds or timeoutMs passed; false when the connection
  // failed meanwhile.
  template <typename Done>
  bool WaitFor(int timeoutMs, Done done);
  bool WaitForAnswers();
  bool RequireConnection();
  // Both keep "host:port: what[: strerror(error)]" as the last error and return false; Lose also
  // marks the connection lost.
  bool Fail(const std::string& what, int error = 0);
  bool Lose(const std::string& what, int error = 0);
  void CloseSocket();

  enum class Connection { Closed, Open, Lost };

  std::string url_;
  std::string host_;
  std::string port_;
  bool urlValid_ = false;
  Rfc2217Timeouts timeouts_;
  int socket_ = -1;
  Connection connection_ = Connection::Closed;
  std::string lastError_;
  std::string lossText_;  // how the connection was lost

  telnet::TelnetDecoder decoder_;
  telnet::TelnetNegotiator negotiator_;
  std::vector<uint8_t> output_;  // encoded bytes the network has not taken yet
  std::deque<uint8_t> input_;    // received data bytes not yet read
  uint8_t modemState_ = 0;       // last notified line bits; 0 until the first notice
  bool modemStateSeen_ = false;
  bool discardUntilPurged_ = false;     // data before the purge answer predates the purge
  std::vector<PendingAnswer> pending_;  // requests whose answers are awaited
  std::string answerMismatch_;          // first answer that differed from its request
};

// The backend for an "rfc2217://host:port" device (not yet open).
std::unique_ptr<SerialBackend> MakeRfc2217Serial(const std::string& url);

// True when a device name is an RFC 2217 address rather than a device path.
bool IsRfc2217Url(const std::string& device);

}  // namespace mirel
