// A serial backend whose far end is a script the test sets: modem lines, failures of single
// calls, bytes to deliver and replies to what the host writes. It records every byte both ways.
// ScriptedPortFactory hands such backends out by port name and keeps them for inspection after
// the port object that used one is gone.
//
// Thread safety: every member of both classes may be called from any thread.
#pragma once

#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <ostream>
#include <string>
#include <vector>

#include "platform/clock.h"
#include "platform/dsr_change_log.h"
#include "platform/serial_backend.h"
#include "platform/serial_ports.h"

namespace mirel::test {

enum class SerialCall : int {
  Open,
  Configure,
  ModemLines,
  TakeDsrChange,
  QueuedInput,
  ReadByte,
  WriteByte,
  Purge,
  ClearError,
  Count,
};

// One byte on the wire as the host saw it: written by the host, or read by it.
struct WireByte {
  bool fromHost = false;
  uint8_t byte = 0;
  bool operator==(const WireByte&) const = default;
};
void PrintTo(const WireByte& wire, std::ostream* os);

class ScriptedSerial final : public SerialBackend {
 public:
  // The clock times delayed replies; without one every byte is due at once.
  explicit ScriptedSerial(Clock* clock = nullptr);

  // ---- the far end, set by the test (the lines start with CTS and DSR on, DCD off) ----
  void SetLines(bool cts, bool dsr, bool dcd = false);
  // The lines change to these once the clock reaches ticks; changes are taken in the order set.
  void SetLinesAt(uint32_t ticks, bool cts, bool dsr, bool dcd = false);
  // With a clock, the backend tells each change of DSR with the ticks it happened at, unless told
  // not to: it then cannot tell, as a device without change notification.
  void TellDsrChanges(bool tell);
  // Queues bytes for the host to read, due at once, or once the clock reaches ticks.
  void Deliver(const std::vector<uint8_t>& bytes);
  void DeliverAt(uint32_t ticks, const std::vector<uint8_t>& bytes);
  // One step of the script; steps run in order. When the bytes the host wrote since the step
  // became current end with `after`, `reply` is queued for the host (due delayMs later on the
  // clock) and the next step becomes current.
  void Reply(std::vector<uint8_t> after, std::vector<uint8_t> reply, uint32_t delayMs = 0);
  // A step that stays current once reached: it answers every `after`.
  void ReplyEvery(std::vector<uint8_t> after, std::vector<uint8_t> reply, uint32_t delayMs = 0);
  // Calls of one kind fail with text from now on, once the next `skip` of them succeeded.
  void Fail(SerialCall call, std::string text, int skip = 0);
  void Heal(SerialCall call);

  // ---- what happened, read by the test ----
  std::vector<uint8_t> Written() const;
  void ClearWritten();
  std::vector<WireByte> Transcript() const;  // the bytes written and read, in order
  std::vector<LineSettings> Configurations() const;
  int Calls(SerialCall call) const;
  int Unread() const;   // bytes queued for the host and not read yet, due or not
  bool Closed() const;  // opened, then closed

  // ---- SerialBackend ----
  void SetWakeSignal(WakeSignal* signal) override;
  int32_t MsToUnsignalledInput() override;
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
  struct Step {
    std::vector<uint8_t> after;
    std::vector<uint8_t> reply;
    uint32_t delayMs = 0;
    bool repeat = false;
  };
  struct Failure {
    bool active = false;
    std::string text;
    int skip = 0;
  };
  struct Incoming {
    uint8_t byte;
    uint32_t due;
  };
  struct LineChange {
    uint32_t due;
    ModemLines lines;
  };

  // Counts the call; false (with the error text set) when it is to fail or the port is closed.
  bool Enter(SerialCall call, bool needsOpen = true);
  bool Due(uint32_t due) const;
  uint32_t Now() const;
  void SetLinesLocked(const ModemLines& lines, uint32_t ticks);
  void ApplyLineChanges();
  void Queue(const std::vector<uint8_t>& bytes, uint32_t due);
  void RunScript();

  Clock* clock_;
  mutable std::mutex mutex_;
  ModemLines lines_{true, true, false};
  std::deque<LineChange> lineChanges_;
  DsrChangeLog dsrChanges_;
  bool tellDsrChanges_ = true;
  std::deque<Incoming> incoming_;
  std::deque<Step> steps_;
  std::vector<uint8_t> sinceStep_;  // written since the current step became current
  std::vector<uint8_t> written_;
  std::vector<WireByte> transcript_;
  std::vector<LineSettings> configurations_;
  Failure failures_[static_cast<int>(SerialCall::Count)];
  int calls_[static_cast<int>(SerialCall::Count)] = {};
  bool open_ = false;
  bool closed_ = false;
  std::string lastError_;
};

class ScriptedPortFactory final : public SerialPortFactory {
 public:
  explicit ScriptedPortFactory(Clock* clock = nullptr) : clock_(clock) {}

  // A fresh backend for the port name (replacing an earlier one); Create hands it out. A name
  // without one gets a backend whose Open fails.
  ScriptedSerial& Add(const std::string& comName);
  // The backend of the name; Add must have been called for it.
  ScriptedSerial& Port(const std::string& comName);
  std::vector<std::string> Requested() const;  // the names Create was called with

  std::unique_ptr<SerialBackend> Create(const std::string& comName) override;

 private:
  Clock* clock_;
  mutable std::mutex mutex_;
  std::map<std::string, std::shared_ptr<ScriptedSerial>> ports_;
  std::vector<std::string> requested_;
};

}  // namespace mirel::test
