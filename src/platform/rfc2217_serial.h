// A serial port on a network device server (ser2net, the module emulator, other RFC 2217
// servers), addressed as "rfc2217://host:port".
//
// A reader thread of the port's own takes in what the server sends as it arrives: data bytes into
// a local buffer, answers, and the modem state notifications, each DSR change noted with the time
// it arrived, and wakes the owner. Reads, line reads and the DSR changes therefore never wait for
// the network. Each written byte is sent at once. Open, Configure and Purge wait a bounded time for
// the server's answers and carry on without the ones a server never sends. A lost connection reads
// as all modem lines off (a DSR change at the loss), and writes then fail. Exclusive use of the
// remote port is the server's business.
//
// Thread safety: the owner serialises its calls (see SerialBackend); the reader thread shares the
// state with them under mutex_. Close and the destructor stop the reader thread.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/clock.h"
#include "platform/dsr_change_log.h"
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
  int32_t MsToUnsignalledInput() override { return kEverythingSignalled; }
  bool Configure(const LineSettings& settings) override;
  bool GetModemLines(ModemLines& lines) override;
  DsrReport TakeDsrChange(DsrChange& change) override;
  bool QueuedInput(int& count) override;
  bool ReadByte(uint8_t& byte) override;
  bool WriteByte(uint8_t byte) override;
  // One send for all of them: the same bytes on the wire in fewer packets.
  bool WriteBytes(std::span<const uint8_t> bytes) override;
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
  using Lock = std::unique_lock<std::mutex>;

  // The decoder's handlers run on the reader thread, under mutex_.
  void OnData(uint8_t byte) override;
  void OnNegotiation(uint8_t verb, uint8_t option) override;
  void OnComPort(uint8_t command, std::span<const uint8_t> value) override;
  void TakeAnswer(uint8_t command, std::span<const uint8_t> value);

  // The reader thread's body: runs until Close wakes it or the connection is lost.
  void ReadSocket();
  void StopReader();

  // Below, everything but Connect runs with mutex_ held.
  bool Connect();
  bool Negotiate(Lock& lock);
  // Queues bytes behind what is still unsent and waits, up to the send limit, until the network
  // took all of it.
  bool Send(Lock& lock, const std::vector<uint8_t>& bytes);
  // Sends what the network takes without waiting; false once the connection is gone.
  bool TrySend();
  // Waits until done() holds, timeoutMs passed or the connection was lost; false (with the text
  // of the loss) in the last case.
  template <typename Done>
  bool WaitFor(Lock& lock, int timeoutMs, Done done);
  bool WaitForAnswers(Lock& lock);
  // True while the connection is open; else false with the text of why it is not.
  bool RequireConnection();
  std::string Describe(const std::string& what, int error) const;
  // Keeps "host:port: what[: the text of error]" as the last error and returns false.
  bool Fail(const std::string& what, int error = 0);
  // Marks the connection lost, with that text for later calls; returns false.
  bool Lose(const std::string& what, int error = 0);
  void NoteModemState(uint8_t state);

  enum class Connection { Closed, Open, Lost };

  std::string url_;
  std::string host_;
  std::string port_;
  bool urlValid_ = false;
  Rfc2217Timeouts timeouts_;
  // Changed only while the reader thread does not run.
  int socket_ = -1;
  int stopReader_ = -1;  // eventfd that Close signals
  std::thread reader_;
  SteadyClock clock_;  // times the DSR changes

  mutable std::mutex mutex_;         // guards everything below
  std::condition_variable changed_;  // the reader took something in, or the connection was lost
  Connection connection_ = Connection::Closed;
  std::string lastError_;
  std::string lossText_;  // how the connection was lost

  telnet::TelnetDecoder decoder_;
  telnet::TelnetNegotiator negotiator_;
  std::vector<uint8_t> output_;  // encoded bytes the network has not taken yet
  std::deque<uint8_t> input_;    // received data bytes not yet read
  uint8_t modemState_ = 0;       // last notified line bits; 0 until the first notice
  bool modemStateSeen_ = false;
  DsrChangeLog dsrChanges_;
  bool discardUntilPurged_ = false;     // data before the purge answer predates the purge
  std::vector<PendingAnswer> pending_;  // requests whose answers are awaited
  std::string answerMismatch_;          // first answer that differed from its request
};

// The backend for an "rfc2217://host:port" device (not yet open).
std::unique_ptr<SerialBackend> MakeRfc2217Serial(const std::string& url);

// True when a device name is an RFC 2217 address rather than a device path.
bool IsRfc2217Url(const std::string& device);

}  // namespace mirel
