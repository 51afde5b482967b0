// The serial backend of real devices (/dev/ttyS*, /dev/ttyUSB*, pseudo-terminals): POSIX termios.
//
// While the port is open, a line watch thread waits for DSR changes (TIOCMIWAIT) and notes each
// with the time it happened. A device whose driver cannot wait for line changes (a
// pseudo-terminal, some USB adapters) cannot tell them; its owner samples the line. A reader
// thread takes the received bytes in as they arrive and wakes the owner; should the device fail
// it, the bytes are read from the device directly, as they come, and the failure shows there.
// Each written byte is its own write call.
//
// Thread safety: as every SerialBackend, not synchronised for concurrent calls of its owner, who
// serialises them; the line watch thread shares only the DSR changes, under linesMutex_, and the
// reader thread the received bytes, under inputMutex_.
#pragma once

#include <termios.h>

#include <deque>
#include <mutex>
#include <string>
#include <thread>

#include "platform/clock.h"
#include "platform/dsr_change_log.h"
#include "platform/interruptible_thread.h"
#include "platform/serial_backend.h"

namespace mirel {

// Turns options (as read from the device) into raw mode with the given line settings; false with
// a text when the device cannot be given them. The modem status lines do not hang the port up.
bool BuildTermios(const LineSettings& settings, termios& options, std::string& error);

// How long a write waits for the device to take a byte (while the device holds CTS off, the output
// queue fills): as long as a module may take to answer a command.
inline constexpr int kTermiosWriteTimeoutMs = 1000;

class TermiosSerial final : public SerialBackend {
 public:
  explicit TermiosSerial(std::string devicePath, int writeTimeoutMs = kTermiosWriteTimeoutMs);
  ~TermiosSerial() override;
  TermiosSerial(const TermiosSerial&) = delete;
  TermiosSerial& operator=(const TermiosSerial&) = delete;

  // Opens without becoming the controlling terminal and without blocking, and takes the device
  // exclusively (TIOCEXCL against later opens, and an advisory lock that also holds against
  // privileged processes and other objects of this one).
  bool Open() override;
  bool IsOpen() const override { return fd_ >= 0; }
  // Without its reader thread (it could not start, or the device failed it) the owner looks again
  // every millisecond.
  int32_t MsToUnsignalledInput() override;
  // Raw mode (BuildTermios), the standard termios bit rates only, and DTR.
  bool Configure(const LineSettings& settings) override;
  bool GetModemLines(ModemLines& lines) override;
  DsrReport TakeDsrChange(DsrChange& change) override;
  bool QueuedInput(int& count) override;
  bool ReadByte(uint8_t& byte) override;
  // Waits up to the write timeout while the output queue is full.
  bool WriteByte(uint8_t byte) override;
  bool Purge() override;
  bool ClearError() override;
  void Close() override;
  std::string LastErrorText() const override { return lastError_; }

  const std::string& DevicePath() const { return path_; }

 private:
  // Keeps the system's text of errno value error as the last error; returns false.
  bool SystemError(int error);
  bool Failure(std::string text);
  bool CheckOpen();
  // The line watch thread's body.
  void WatchDsr(const std::atomic<bool>& stopping);
  // Notes the line as it is now; false when it cannot be read.
  bool NoteDsr();
  // The reader thread's body: runs until Close signals stopReader_ or the device fails it.
  void ReadInput();
  void StopReader();

  std::string path_;
  int writeTimeoutMs_;
  int fd_ = -1;  // changed only while the line watch does not run
  std::string lastError_;
  InterruptibleThread lineWatch_;
  SteadyClock clock_;      // times the DSR changes
  std::mutex linesMutex_;  // guards the two below
  DsrChangeLog dsrChanges_;
  bool tellsDsr_ = false;
  std::thread reader_;
  int stopReader_ = -1;    // eventfd that Close signals
  std::mutex inputMutex_;  // guards the two below, and orders the reads of the device
  std::deque<uint8_t> input_;
  bool reading_ = false;  // the reader thread takes the input in
};

}  // namespace mirel
