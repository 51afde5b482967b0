// A stand-in for one Pelta simulator module: the far end of a channel's serial port.
//
// It keeps the module's side of the link:
// - modem lines from its states: DSR on while it is powered, its cable plugged and the simulator's
//   power intact, CTS too while it also accepts data; DCD on while the simulator's power has
//   failed; a pulled cable turns every line off;
// - it listens at 9600 bit/s after power-up; a speed request '$' 'S' code is echoed and the module
//   then changes to the requested speed; a lone 0x0D (link check) is echoed and followed by the
//   identification text and the identification block in a frame;
// - command frames are unstuffed, decoded into ModuleState and answered by the ready byte 0x06;
// - the shut-down command makes it idle; ESC Z closes the link and returns it to 9600 bit/s;
// - bytes written at a bit rate other than the module's are garbage to it, and bytes it sent are
//   read garbled by a host at another rate (each bit inverted), as on a real line.
//
// Time: bytes travel at the bit rate in force, one byte every 10 bits' time (start, 8 data, stop
// bits), each way, as on a real line; Pacing::Unpaced makes them travel in no time, for tests that
// want speed. A byte from the host reaches the module one byte time after the line is free; the
// module acts on it then (lazily: at the next call of the host side or the physical states after
// that time, with the times of what it sends taken from the byte's arrival; Receipts, Commands and
// State show what it took by that call). A byte for the host is due one byte
// time after the line is free and the answer latency or ready delay passed; the host sees a byte
// only once it is due, and bytes never overtake each other. Echo, ready byte and identification
// all come well inside the program's limits (100 ms for the echo, 1000 ms for the ready byte and
// the identification) by default, at every speed of the speed table.
//
// Everything the module receives is logged in order (Receipts) and every command frame also as a
// CommandRecord. Both logs keep the latest kLogLimit entries.
//
// Thread safety: every member may be called from any thread at the same time; one internal mutex
// (mutex_) guards all state, and the listener is called with it held. The clock must outlive the
// module, and a listener its registration.
#pragma once

#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "link/identification.h"
#include "module_endpoint.h"
#include "module_state.h"
#include "platform/clock.h"

namespace mirel::emu {

enum class ReceiptKind {
  Frame,           // bytes: the unstuffed payload
  SpeedRequest,    // bytes: '$' 'S' code, for a code the module knows
  LinkCheck,       // bytes: 0x0D
  EscapeZ,         // bytes: 0x1B 'Z'
  Garbage,         // bytes written at a wrong bit rate, consecutive ones merged
  Stray,           // bytes outside a frame that form no link sequence
  AbandonedFrame,  // bytes: the payload so far of a frame cut off (a new 0x02, the cable, power)
};

std::string_view ReceiptKindName(ReceiptKind kind);

struct Receipt {
  ReceiptKind kind = ReceiptKind::Stray;
  std::vector<uint8_t> bytes;
  uint32_t hostBaudRate = 0;  // the rate the (last) byte was written at
  uint32_t ticks = 0;         // clock ticks when the receipt was complete
  bool overlong = false;      // a frame beyond kMaxFramePayload bytes: only the first are kept
};

// The fields of the identification block that the program reads; integers little-endian.
struct ModuleIdentity {
  uint16_t HardwareCode = 0x0103;
  uint16_t SerialNumber = 1207;
  uint16_t FirmwareVersion = 131;
  uint16_t ModifiedYear = 2021;
  uint16_t ModifiedMonth = 3;
  uint16_t ModifiedDay = 15;
  uint16_t CalibratedYear = 2021;
  uint16_t CalibratedMonth = 4;
  uint16_t CalibratedDay = 2;
};

// The 50-byte block of an identity; the bytes the program does not interpret are zero.
std::vector<uint8_t> IdentificationBlock(const ModuleIdentity& identity);

// What the module sends after a link check. Tests may make it wrong in any of these ways.
struct IdentificationOptions {
  std::string text = std::string(kIdentificationText);
  std::vector<uint8_t> block = IdentificationBlock(ModuleIdentity{});  // any length
  bool sendText = true;
  bool sendFrame = true;
  bool frameFirst = false;  // the frame before the text
  uint32_t delayMs = 20;    // after the link check was taken
};

enum class Pacing {
  LineSpeed,  // bytes take 10 bits' time each, at the bit rate in force
  Unpaced,    // bytes take no time
};

enum class EchoMode {
  Correct,
  Silent,          // no echo of speed requests and link checks, no identification
  WrongSpeedCode,  // a speed request is echoed with another code and the speed is kept
};

class PeltaModule final : public ModuleEndpoint {
 public:
  static constexpr size_t kMaxFramePayload = 1024;
  static constexpr size_t kLogLimit = 100000;
  static constexpr size_t kHostQueueLimit = 65536;  // bytes beyond it are lost, as on an overrun
  static constexpr uint32_t kPowerUpBaudRate = 9600;

  // Starts powered, with its cable plugged and the simulator's power intact.
  explicit PeltaModule(Clock& clock, Pacing pacing = Pacing::LineSpeed);

  // The host side.
  void HostWrite(uint8_t byte, uint32_t hostBaudRate) override;
  bool HostRead(uint8_t& byte, uint32_t hostBaudRate) override;
  int HostQueued() override;
  void HostPurge() override;
  ModemLines Lines() override;
  int MsToNextActivity() override;
  int MsToNextHostByte() override;
  void SetListener(EndpointListener* listener) override;
  uint32_t Ticks() override { return clock_.Ticks(); }

  // Physical states. Switching power on (or restoring the simulator's power) restarts the module:
  // 9600 bit/s, nothing commanded. Any change that cuts the line loses the bytes still on their
  // way to the host; bytes already due stay readable, as in a host's receive buffer.
  void PowerOn();
  void PowerOff();
  void PlugCable();
  void UnplugCable();
  void FailPower();
  void RestorePower();
  // While the module does not accept data its CTS is off (DSR stays on); what the host writes
  // meanwhile waits, as hardware flow control holds it, and is sent when CTS comes back on.
  void SetAcceptingData(bool on);

  // Behaviour.
  void SetAnswerLatency(uint32_t ms);  // the echoes; default 2 ms
  void SetReadyDelay(uint32_t ms);     // the ready byte after a command frame; default 3 ms
  void SetReadyAnswers(bool on);       // false: never sends the ready byte (a hung module)
  void SetEchoMode(EchoMode mode);
  void SetIdentification(IdentificationOptions options);

  // The module's own messages, due at once; false (and nothing sent) while the line is cut.
  bool InjectStationEvent(int16_t event);  // a frame with the words 1, event
  bool InjectBytes(const std::vector<uint8_t>& bytes);
  bool LiftHandset();                 // event -1
  bool HangUp();                      // event -2
  bool DialDigit(int16_t digitCode);  // event 0 ... 15
  bool DialTimeout();                 // event -3

  // What the module received and holds.
  std::vector<Receipt> Receipts() const;
  std::vector<CommandRecord> Commands() const;
  void ClearLogs();
  ModuleState State() const;
  std::string StateJson() const;

 private:
  enum class ReceiveState { Idle, Dollar, DollarS, Escape, Frame };
  struct HeldByte {
    uint8_t byte;
    uint32_t baudRate;
  };
  // A byte on the line, due (at its far end) at dueUs.
  struct OnLine {
    uint8_t byte;
    uint32_t baudRate;
    uint64_t dueUs;
  };

  bool LineUpLocked() const;
  ModemLines LinesLocked() const;
  // Runs change and tells the listener when the lines changed.
  template <typename Change>
  void ChangeLinesLocked(Change change);
  // Microseconds since the module was made, on its clock.
  uint64_t ClockUsLocked();
  uint32_t TicksAtLocked(uint64_t us) const;
  uint64_t ByteTimeUs(uint32_t bitRate) const;
  // Brings the module up to the clock: takes the host's bytes that arrived by now, in order, and
  // the speed change of an echoed request once the echo has gone out.
  void CatchUpLocked();
  void TakeSpeedChangeLocked();
  // Puts a byte from the host on the line towards the module.
  void SendToModuleLocked(uint8_t byte, uint32_t hostBaudRate);
  void RestartLocked();
  void CutLineLocked();
  void ResetReceiverLocked();
  void TakeHostByteLocked(uint8_t byte, uint32_t hostBaudRate);
  void ReceiveLocked(uint8_t byte);
  void ReceiveOutsideFrameLocked(uint8_t byte);
  void ReceiveInFrameLocked(uint8_t byte);
  void TakeSpeedRequestLocked(uint8_t code);
  void TakeLinkCheckLocked();
  void TakeEscapeZLocked();
  void TakeFrameLocked();
  // Logs a receipt of bytes taken at the module's own rate.
  void LogLocked(ReceiptKind kind, std::vector<uint8_t> bytes);
  // Queues a byte for the host at the module's rate, to start delayMs from now at the earliest;
  // returns its due time.
  uint64_t SendLocked(uint8_t byte, uint32_t delayMs);
  void SendFrameLocked(const std::vector<uint8_t>& payload, uint32_t delayMs);
  void SendIdentificationLocked();

  Clock& clock_;
  const Pacing pacing_;
  mutable std::mutex mutex_;  // guards every member below

  EndpointListener* listener_ = nullptr;
  uint32_t lastTicks_;           // the clock when last read
  uint64_t clockMs_ = 0;         // milliseconds since the module was made, up to lastTicks_
  uint64_t nowUs_ = 0;           // the module's present: the clock, or a host byte's arrival
  uint64_t toModuleFreeUs_ = 0;  // when the line towards the module is free for the next byte
  uint64_t toHostFreeUs_ = 0;    // when the line towards the host is free for the next byte

  bool powered_ = true;
  bool cablePlugged_ = true;
  bool powerFailed_ = false;
  bool acceptingData_ = true;

  uint32_t answerLatencyMs_ = 2;
  uint32_t readyDelayMs_ = 3;
  bool readyAnswers_ = true;
  EchoMode echoMode_ = EchoMode::Correct;
  IdentificationOptions identification_;

  ModuleState state_;
  bool speedChangePending_ = false;
  uint32_t pendingBaudRate_ = 0;
  uint64_t speedChangeAtUs_ = 0;  // when the echo has gone out

  ReceiveState receiveState_ = ReceiveState::Idle;
  std::vector<uint8_t> framePayload_;
  bool unstuffNext_ = false;
  bool frameOverlong_ = false;

  std::deque<HeldByte> heldInput_;  // written while CTS was off
  std::deque<OnLine> toModule_;
  std::deque<OnLine> toHost_;
  std::deque<Receipt> receipts_;
  std::deque<CommandRecord> commands_;
};

}  // namespace mirel::emu
