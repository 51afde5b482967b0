// The serial port as the core sees it: one interface, one file per backend (termios for real
// devices, RFC 2217 for device servers, in-memory for the module emulator).
//
// Thread safety: a backend is not internally synchronised for concurrent calls; its owner (the
// port object) serialises all of them. The wake signal is notified from the backend's own threads.
//
// Waking: a backend notifies its owner's wake signal when received bytes arrive and when a modem
// line changes (a lost connection too), so that a waiting owner looks at the port then and not
// again and again.
//
// Timing: reads and line reads return at once. Not every call does: a write waits while the line
// takes nothing (up to a second on a device that holds CTS off, up to two seconds on a network
// port), and opening, configuring and purging a network port wait for the server's answers; so a
// caller holds no spin lock across a call.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>

#include "platform/wake_signal.h"

namespace mirel {

enum class Parity : uint8_t { None = 0, Odd = 1, Even = 2, Mark = 3, Space = 4 };
enum class StopBits : uint8_t { One = 0, OneAndHalf = 1, Two = 2 };

struct LineSettings {
  uint32_t baudRate = 9600;
  uint8_t dataBits = 8;
  Parity parity = Parity::None;
  StopBits stopBits = StopBits::One;
  bool dtrOn = true;       // DTR line on (not handshake)
  bool rtsCtsFlow = true;  // RTS handshake, output flow control by CTS
};

struct ModemLines {
  bool cts = false;
  bool dsr = false;
  bool dcd = false;  // receive-line signal detect
  bool operator==(const ModemLines&) const = default;
};

// A change of the DSR line that a backend learnt of as it happened.
struct DsrChange {
  bool on = false;     // the line's state from the change on
  uint32_t ageMs = 0;  // how long before the call that returned it the change happened
};

enum class DsrReport {
  Changed,     // a change is returned
  NoChange,    // none is waiting
  CannotTell,  // this backend does not learn of changes as they happen: sample the line instead
};

// What MsToUnsignalledInput returns when the wake signal tells of every arrival.
inline constexpr int32_t kEverythingSignalled = -1;

// Every failing call returns false and leaves the failure's text for LastErrorText().
class SerialBackend {
 public:
  virtual ~SerialBackend() = default;
  // The signal to notify of arrivals: set before Open, cleared (null) once the backend is closed;
  // it must outlive its setting.
  virtual void SetWakeSignal(WakeSignal* signal) { wakeSignal_ = signal; }
  // How long an owner that found nothing new may wait for the wake signal before it must look at
  // the port again: kEverythingSignalled, or the milliseconds until bytes may arrive unannounced
  // (bytes that fall due as time passes).
  virtual int32_t MsToUnsignalledInput() = 0;
  // Opens the device exclusively (no other process or object may have it open).
  virtual bool Open() = 0;
  virtual bool IsOpen() const = 0;
  virtual bool Configure(const LineSettings& settings) = 0;
  virtual bool GetModemLines(ModemLines& lines) = 0;
  // The next change of the DSR line since the port was opened; each change is returned once, in
  // the order they happened, with the time it happened. It is the time that counts: the owner
  // need not ask at once to know how long the line was off.
  virtual DsrReport TakeDsrChange(DsrChange& change) = 0;
  // Number of received bytes waiting to be read.
  virtual bool QueuedInput(int& count) = 0;
  // Reads one byte; only called when QueuedInput reported at least one.
  virtual bool ReadByte(uint8_t& byte) = 0;
  virtual bool WriteByte(uint8_t byte) = 0;
  // Writes the bytes in order: each with its own write unless the backend sends them in one go
  // (a network port); false at the first that could not be written.
  virtual bool WriteBytes(std::span<const uint8_t> bytes) {
    for (const uint8_t byte : bytes) {
      if (!WriteByte(byte)) return false;
    }
    return true;
  }
  // Discards both queues.
  virtual bool Purge() = 0;
  // Clears a pending error state of the port.
  virtual bool ClearError() = 0;
  virtual void Close() = 0;
  // The platform's description of the last failure, in the default language.
  virtual std::string LastErrorText() const = 0;

 protected:
  // Tells the owner that something arrived.
  void Wake() {
    if (wakeSignal_ != nullptr) wakeSignal_->Notify();
  }

 private:
  WakeSignal* wakeSignal_ = nullptr;
};

}  // namespace mirel
