// The port object of one module: the serial port, the speed negotiation and the link status
// word with its frame decoder (frame_codec.h); also the module's watcher thread (its body is
// SIM::Execute).
//
// Thread safety: construction, the negotiation, ReportOpenError and ClosePort run on the
// user-interface thread. SendFrame, SIOGetch, TakeInFrame, ReadFrame and the escape sequence of
// ClosePort run under the port lock (a mutex), so the user-interface thread and both watcher
// threads may call them at the same time; the decoder's state changes only under it, and other
// threads see it only through the values these calls return. Every call on the backend, and the
// closing of the port, runs under the backend lock of Device, so the port-level calls (GetDSR,
// Put, ...) may be made from any thread too, also while another thread closes the port. Lock
// order: the port lock, then the backend lock. A backend call may block for a bounded time (a
// network write up to two seconds); a thread that waits for either lock meanwhile sleeps. No lock
// is held while a message box or a protocol line is handed to the user-interface thread, which
// may itself be waiting for the port lock.
//
// Waiting: the backend notifies the port object's wake signal from its own threads when bytes
// arrive or a modem line changes, and the closing of the port notifies it too. WaitForInput may be
// called from any thread, by several at once; it holds no lock of the port object while it
// sleeps (a caller may hold its own, as the ready wait holds the command lock). The signal's lock
// is the innermost of all: it is taken under the backend's own locks and never held while
// another is taken.
//
// The watcher thread (Execute) runs from Resume until it is told to stop or its module's DSR line
// stays off for longer than kDsrLossMs; between its polls it sleeps in WaitForInput, so that the
// poll runs as soon as bytes arrive. It reaches the rest of the program only through the
// WatcherHooks set before Resume. Its two messages go through UiDispatcher::Post: the
// station-changed message waits until the handler ran or the thread is told to stop, so a thread
// blocked in that hand-over never keeps its owner from stopping and joining it. A message still
// queued when the port object is destroyed is dropped without touching the hooks.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <thread>
#include <vector>

#include "link/dsr_drop_rule.h"
#include "link/frame_codec.h"
#include "link/link_services.h"
#include "link/watcher_hooks.h"
#include "platform/serial_backend.h"

namespace mirel {

// Bytes a poll takes in from one port at most: the rest of a module's junk waits for the next.
inline constexpr int kTakeInLimit = 4096;

// The watcher's timing: the line-state poll runs as soon as the backend tells of bytes or a line
// change, and once more than kPollIntervalMs passed since the last poll; a poll that found the
// other watcher's running is tried again after kPollRetryMs. Between the polls the watcher
// sleeps, and learns from the backend when the DSR line changed, so a drop is measured to the
// millisecond whenever the watcher looks. A backend that cannot tell has its line sampled every
// kDsrSampleMs instead: a drop shorter than 20 ms is then never taken for a loss and one of 30 ms
// always is; sampling every millisecond would cost the two watchers a few percent of a core in
// wake-ups alone.
inline constexpr uint32_t kPollIntervalMs = 100;
inline constexpr uint32_t kPollRetryMs = 2;
inline constexpr uint32_t kDsrSampleMs = 10;

// Results of OpenModule.
enum OpenResult : int {
  kOpenOk = 0,
  kOpenNoPort = 1,
  kOpenDeviceOff = 2,           // DSR off
  kOpenDeviceDisconnected = 3,  // DSR on, CTS off
  kOpenNoEcho = 4,
  kOpenWrongEcho = 5,
  kOpenBadSpeed = 6,
  kOpenSystemError = 7,
};

// The protocol text of an open result other than kOpenOk (without the "COMn: " prefix).
std::string OpenErrorText(int code);

struct PortParams {
  int32_t portNumber = 0;
  uint32_t bitRate = 0;
  uint8_t dataBits = 0;  // 5..8; 0 for a port that never opened
  uint8_t stopBits = 0;  // 0 one, 1 one and a half, 2 two
  uint8_t parity = 0;    // 0 none, 1 odd, 2 even, 3 mark, 4 space
};

// A thread created suspended: its body runs only after Resume. The destructor asks it to stop and
// waits for it, so an object never outlives its own thread. Resume and WaitFor are called by the
// owner; Terminate and Terminated from any thread.
class DeviceThread {
 public:
  DeviceThread() = default;
  virtual ~DeviceThread();
  DeviceThread(const DeviceThread&) = delete;
  DeviceThread& operator=(const DeviceThread&) = delete;

  void Resume();     // starts the body once; later calls do nothing
  void Terminate();  // asks the body to stop; does not wait
  bool Terminated() const { return terminated_.load(); }
  // Waits for the body to end; does nothing when called by the body itself or before Resume.
  void WaitFor();

 protected:
  virtual void Execute() = 0;
  // Terminate and WaitFor: the first thing a destructor of a class with a body does, so that
  // the body never runs on a half-destroyed object.
  void Stop();

 private:
  std::atomic<bool> terminated_{false};
  bool started_ = false;
  std::thread thread_;
};

class Device : public DeviceThread {
 public:
  Device(LinkServices& services, int32_t port);
  ~Device() override;

  bool IsOpen() const;
  int InitPort();                              // 0, 1 or 7
  int SetSpeed(uint32_t bitRate, bool apply);  // 0, 1 (port closed) or 7
  void Put(uint8_t byte);
  // Reads and drops one byte if one is queued and the thread was not told to stop; true if it did.
  bool Getch();
  int GetNoWait();  // next byte 0..255, or -1 when the input queue is empty or cannot be read
  void CommClr();
  // The modem input lines; a line whose state cannot be read counts as off. A closed port has
  // every line off and an empty queue, without a message box.
  bool GetCTS();
  bool GetDSR();
  bool GetDCD();
  // True when the DSR line was read and is off: the module is lost (its cable pulled, its network
  // connection gone) or unpowered. A line that cannot be read tells nothing, without a box.
  bool DsrReadsOff();
  // The next change of the DSR line that the backend learnt of (SerialBackend::TakeDsrChange);
  // a closed port cannot tell.
  DsrReport TakeDsrChange(DsrChange& change);
  // The count of the port's wake signal, which moves when bytes arrive, a modem line changes or
  // the port is closed. A waiter reads it before it looks at the port and hands it to
  // WaitForInput, so that nothing that comes after the look is missed.
  uint64_t InputCount() const { return wake_.Count(); }
  // Waits on the clock until the tick counter reaches until, or less: until something may have
  // arrived since seen (the signal moved, or bytes the backend does not announce fell due); true
  // then.
  bool WaitForInput(uint64_t seen, uint32_t until);
  PortParams GetPortParams() const;
  // Writes one protocol line on the user-interface thread; returns after it was written.
  void PostProtocolLine(const std::string& text);
  // The message box of a failed platform call: caption "LastError - " + tag, the platform's text.
  void ShowLastError(const std::string& tag);

  // A failed platform call, kept until it can be shown: its tag and the platform's text.
  struct PortError {
    std::string tag;
    std::string text;
    bool operator==(const PortError&) const = default;
  };
  // The failures of one operation, each distinct one once, in the order they first happened.
  using PortErrors = std::vector<PortError>;
  // Shows the message box of each failure; call it with no lock held, since a box waits for the
  // operator and runs the user-interface thread's events meanwhile.
  void ShowErrors(const PortErrors& errors);

  int32_t PortNumber = 0;
  // Current line settings; baudRate is the speed in use on the PC side. Zero until InitPort.
  LineSettings Dcb{.baudRate = 0, .dataBits = 0};

 protected:
  static void AddError(PortErrors& errors, PortError error);

  // The port calls without message boxes, for use under the port lock: a failure is added to
  // errors, which the caller shows with ShowErrors once it released the lock.
  bool PutQuiet(uint8_t byte, PortErrors& errors);
  bool PutQuiet(std::span<const uint8_t> bytes, PortErrors& errors);
  int GetNoWaitQuiet(PortErrors& errors);
  // False, with every line off, when the lines were not read; a closed port adds no error.
  bool ReadLines(ModemLines& lines, const char* tag, PortErrors& errors);
  // One line, its failure shown with tag.
  bool ReadLine(bool ModemLines::*line, const char* tag);
  void ClearError();
  // Closes the backend; true if it was open.
  bool CloseHandle();

  LinkServices& services_;

 private:
  // Runs call on the open backend under the backend lock; a failure adds tag and the backend's
  // text to errors. A closed port fails without an error.
  template <typename Call>
  bool WithBackend(const char* tag, PortErrors& errors, Call call);

  WakeSignal wake_;                       // notified by the backend; outlives it
  mutable std::mutex backendLock_;        // guards Handle and every call on it
  std::unique_ptr<SerialBackend> Handle;  // null when the port is closed
};

class SIM : public Device {
 public:
  // Opens the port and negotiates the speed; a failure is reported (protocol line, port closed).
  SIM(LinkServices& services, int32_t port, int32_t speed);
  ~SIM() override;

  int OpenModule();
  int NegotiateSpeed();
  void ReportOpenError(int code);
  // Sends count bytes as one frame; count, or 0 when the module was not ready, count is 0, the
  // port is closed or a byte could not be written. The first form shows a failure at once, the
  // second adds it to errors for the caller to show.
  int SendFrame(const uint8_t* bytes, int count);
  int SendFrame(const uint8_t* bytes, int count, PortErrors& errors);
  // One receive step: reads the modem lines and at most one byte; returns the status value. The
  // second form tells whether a byte was read (callers sleep when none was) and adds failures to
  // errors instead of showing them.
  uint16_t SIOGetch();
  uint16_t SIOGetch(bool& received, PortErrors& errors);
  // The poll's receive step: reads the modem lines, then every waiting byte up to the end of one
  // frame, at most kTakeInLimit of them, and nothing while a completed frame still waits. Returns
  // the kept bits with the returned bits of every byte taken (the low byte: the last character).
  uint16_t TakeInFrame();
  // Takes the oldest completed frame; at most max bytes copied (see FrameDecoder::ReadFrame).
  int ReadFrame(uint8_t* dest, int max);
  void ClosePort();
  // What the watcher calls; set before Resume. The hooks must outlive this object. Without hooks
  // the watcher ends at once.
  void SetWatcherHooks(WatcherHooks* hooks) { hooks_ = hooks; }

  int32_t Speed = 0;

 protected:
  void Execute() override;  // the watcher loop

 private:
  // Reads the modem lines into the decoder's line bits; under the port lock.
  void UpdateLineBits(PortErrors& errors);
  // Feeds the watcher's rule the DSR changes the backend has; false when it cannot tell them.
  bool FollowDsr(DsrDropRule& dsr);
  // The messages to the main window (watcher thread).
  void SendStationChanged();
  void PostDeviceLost();

  // The port lock: held for every byte written or decoded and every change of the decoder, which
  // it guards. A mutex, not a spin lock: a write on a network port may take seconds.
  std::mutex portLock_;
  FrameDecoder decoder_;
  WatcherHooks* hooks_ = nullptr;
  // Cleared by the destructor: a message that runs later finds it cleared and does nothing.
  std::shared_ptr<std::atomic<bool>> alive_ = std::make_shared<std::atomic<bool>>(true);
};

}  // namespace mirel
