// The port object of one module: the serial port, the speed negotiation, the frame codec and the
// link status word; also the module's watcher thread (its body is SIM::Execute).
//
// Thread safety: construction, the negotiation and ClosePort run on the user-interface thread.
// After the negotiation, SendFrame, SIOGetch, ReadFrame and the escape sequence of ClosePort run
// under the port lock (PortFree), so the user-interface thread and both watcher threads may call
// them at the same time. Status, FrameLength, FrameBuffer and UnstuffMask change only under it.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <thread>

#include "link/link_services.h"
#include "platform/serial_backend.h"

namespace mirel {

// Bytes of the wire format.
inline constexpr uint8_t kStartOfFrame = 0x02;
inline constexpr uint8_t kReadyByte = 0x06;
inline constexpr uint8_t kLineFeed = 0x0A;
inline constexpr uint8_t kEndOfFrame = 0x0D;
inline constexpr uint8_t kStuffByte = 0x10;
inline constexpr uint8_t kEscapeByte = 0x1B;
inline constexpr uint8_t kStuffXor = 0x20;

// Status word bits.
inline constexpr uint16_t kStatusCharMask = 0x00FF;    // returned: the character read
inline constexpr uint16_t kStatusLineFeed = 0x0100;    // kept
inline constexpr uint16_t kStatusReady = 0x0200;       // kept
inline constexpr uint16_t kStatusEscape = 0x0400;      // returned
inline constexpr uint16_t kStatusFrameOpen = 0x0800;   // kept
inline constexpr uint16_t kStatusCtsOff = 0x1000;      // kept
inline constexpr uint16_t kStatusDsrOff = 0x2000;      // kept
inline constexpr uint16_t kStatusFrameReady = 0x4000;  // kept
inline constexpr uint16_t kStatusCharacter = 0x8000;   // returned

// Results of OpenModule.
enum OpenResult : int {
  kOpenOk = 0,
  kOpenNoPort = 1,
  kOpenDeviceOff = 2,        // DSR off
  kOpenDeviceDisconnected = 3,  // DSR on, CTS off
  kOpenNoEcho = 4,
  kOpenWrongEcho = 5,
  kOpenBadSpeed = 6,
  kOpenSystemError = 7,
};

struct PortParams {
  int32_t portNumber = 0;
  uint32_t bitRate = 0;
  uint8_t dataBits = 0;  // 5..8
  uint8_t stopBits = 0;  // 0 one, 1 one and a half, 2 two
  uint8_t parity = 0;    // 0 none, 1 odd, 2 even, 3 mark, 4 space
};

// A thread created suspended: its body runs only after Resume. The destructor asks it to stop and
// waits for it, so an object never outlives its own thread.
class DeviceThread {
 public:
  DeviceThread() = default;
  virtual ~DeviceThread();
  DeviceThread(const DeviceThread&) = delete;
  DeviceThread& operator=(const DeviceThread&) = delete;

  void Resume();     // starts the body once; later calls do nothing
  void Terminate();  // asks the body to stop; does not wait
  bool Terminated() const { return terminated_.load(); }
  // Waits for the body to end (used by the destructor and by tests).
  void WaitFor();

 protected:
  virtual void Execute() = 0;

 private:
  std::atomic<bool> terminated_{false};
  std::thread thread_;
};

class Device : public DeviceThread {
 public:
  Device(LinkServices& services, int32_t port);
  ~Device() override;

  bool IsOpen() const;
  int InitPort();                          // 0, 1 or 7
  int SetSpeed(uint32_t bitRate, bool apply);  // 0, 1 (port closed) or 7
  void Put(uint8_t byte);
  bool Getch();   // reads one byte into the received-byte slot if one is queued
  int GetNoWait();  // next byte 0..255, or -1 when the input queue is empty
  void CommClr();
  bool GetCTS();
  bool GetDSR();
  bool GetDCD();
  PortParams GetPortParams() const;
  void PostProtocolLine(const std::string& text);
  void ShowLastError(const std::string& tag);

  int32_t PortNumber = 0;
  LineSettings Dcb;  // current line settings; baudRate is the speed in use on the PC side

 protected:
  LinkServices& services_;
  std::unique_ptr<SerialBackend> Handle;  // null or closed when the port is closed
  std::string ProtocolText;
};

class SIM : public Device {
 public:
  // Opens the port and negotiates the speed; a failure is reported (protocol line, port closed).
  SIM(LinkServices& services, int32_t port, int32_t speed);

  int OpenModule();
  int NegotiateSpeed();
  void ReportOpenError(int code);
  int SendFrame(const uint8_t* bytes, int count);
  uint16_t SIOGetch();
  int ReadFrame(uint8_t* dest, int max);
  void ClosePort();

  int32_t Speed = 0;
  // Read by tests and the poll; written under the port lock.
  int32_t FrameLength = 0;
  uint16_t Status = 0;
  uint16_t UnstuffMask = 0;
  uint8_t FrameBuffer[1024] = {};

 protected:
  void Execute() override;  // the watcher loop

 private:
  void LockPort();
  void UnlockPort();
  std::atomic_flag PortFree_ = ATOMIC_FLAG_INIT;  // set = taken (the port lock)
};

}  // namespace mirel
