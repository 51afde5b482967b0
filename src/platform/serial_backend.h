// The serial port as the core sees it: one interface, one file per backend (termios for real
// devices, RFC 2217 for device servers, in-memory for the module emulator).
//
// Thread safety: a backend is not internally synchronised for concurrent calls; its owner (the
// port object) serialises all of them. Reads never block: ReadByte is only called for a byte that
// QueuedInput reported. Other calls may wait a bounded time: Open, Configure and Purge for the
// device or its server, and a write until the line takes the byte (an RFC 2217 write up to two
// seconds), so no caller may hold a spin lock across a call.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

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
};

// Every failing call returns false and leaves the failure's text for LastErrorText().
class SerialBackend {
 public:
  virtual ~SerialBackend() = default;
  // Opens the device exclusively (no other process or object may have it open).
  virtual bool Open() = 0;
  virtual bool IsOpen() const = 0;
  virtual bool Configure(const LineSettings& settings) = 0;
  virtual bool GetModemLines(ModemLines& lines) = 0;
  // Number of received bytes waiting to be read.
  virtual bool QueuedInput(int& count) = 0;
  // Reads one byte; only called when QueuedInput reported at least one.
  virtual bool ReadByte(uint8_t& byte) = 0;
  virtual bool WriteByte(uint8_t byte) = 0;
  // Discards both queues.
  virtual bool Purge() = 0;
  // Clears a pending error state of the port.
  virtual bool ClearError() = 0;
  virtual void Close() = 0;
  // The platform's description of the last failure, in the default language.
  virtual std::string LastErrorText() const = 0;
};

}  // namespace mirel
