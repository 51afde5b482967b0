#include "pelta_module.h"

#include <algorithm>
#include <array>
#include <optional>
#include <utility>

namespace mirel::emu {
namespace {

// Bytes of the wire format.
constexpr uint8_t kStartOfFrame = 0x02;
constexpr uint8_t kReadyByte = 0x06;
constexpr uint8_t kLineFeed = 0x0A;
constexpr uint8_t kEndOfFrame = 0x0D;  // also the link check
constexpr uint8_t kStuffByte = 0x10;
constexpr uint8_t kEscapeByte = 0x1B;
constexpr uint8_t kStuffXor = 0x20;
constexpr uint8_t kSpeedRequestLead = '$';
constexpr uint8_t kSpeedRequestLetter = 'S';
constexpr uint8_t kCloseLetter = 'Z';

// A byte read at a bit rate other than the one it was sent at arrives with its bits inverted: a
// fixed substitute that never equals the byte sent.
constexpr uint8_t kGarbleMask = 0xFF;

constexpr uint16_t kStationEventWord = 1;
// Event codes travel as 16-bit two's complement words, low byte first, so -1 goes out as FF FF and
// -2 as FE FF.
constexpr int16_t kHandsetLifted = -1;
constexpr int16_t kHandsetDown = -2;
constexpr int16_t kDialTimeout = -3;

struct SpeedCode {
  uint8_t code;
  uint32_t baudRate;
};
// The table also decides which sequences count as speed requests: '3' is not in it, so "$S3" ends
// as stray bytes. 9600 has no entry either; the module gets back to that rate by ESC Z or a
// restart.
constexpr std::array<SpeedCode, 6> kSpeedCodes = {{
    {'1', 2400},
    {'2', 4800},
    {'4', 19200},
    {'5', 38400},
    {'6', 57600},
    {'7', 115200},
}};

std::optional<uint32_t> SpeedOfCode(uint8_t code) {
  for (const SpeedCode& entry : kSpeedCodes) {
    if (entry.code == code) return entry.baudRate;
  }
  return std::nullopt;
}

// Payload bytes that the module codes with the stuff byte: the frame delimiters and the signals.
bool NeedsStuffing(uint8_t byte) {
  switch (byte) {
    case kStartOfFrame:
    case kReadyByte:
    case kLineFeed:
    case kEndOfFrame:
    case kStuffByte:
    case kEscapeByte:
      return true;
    default:
      return false;
  }
}

// A byte on an asynchronous line: start bit, 8 data bits, stop bit.
constexpr uint64_t kBitsPerByte = 10;
constexpr uint64_t kMicrosecondsPerSecond = 1000000;

// The oldest entry goes once the limit is passed, so a log never holds more than kLogLimit entries
// after a call.
template <typename T>
void Append(std::deque<T>& log, T entry) {
  log.push_back(std::move(entry));
  if (log.size() > PeltaModule::kLogLimit) log.pop_front();
}

// Writes low byte first: 1207 is 0x04B7 and becomes B7 04. The caller must make sure that offset +
// 1 lies inside bytes.
void PutWord(std::vector<uint8_t>& bytes, size_t offset, uint16_t value) {
  bytes[offset] = static_cast<uint8_t>(value & 0xFF);
  bytes[offset + 1] = static_cast<uint8_t>(value >> 8);
}

}  // namespace

std::string_view ReceiptKindName(ReceiptKind kind) {
  switch (kind) {
    case ReceiptKind::Frame:
      return "frame";
    case ReceiptKind::SpeedRequest:
      return "speed request";
    case ReceiptKind::LinkCheck:
      return "link check";
    case ReceiptKind::EscapeZ:
      return "escape Z";
    case ReceiptKind::Garbage:
      return "garbage";
    case ReceiptKind::Stray:
      return "stray";
    case ReceiptKind::AbandonedFrame:
      return "abandoned frame";
  }
  // Reached only by a value outside the enumeration. The switch has no default, so a compiler can
  // still warn when a new kind lacks a name.
  return "unknown";
}

// The nine words fill offsets 18 to 35 in the order of the array, so reordering fields changes the
// wire layout. The serial number, for example, sits at 20 and 21. The other bytes keep the zero
// they were created with.
std::vector<uint8_t> IdentificationBlock(const ModuleIdentity& identity) {
  std::vector<uint8_t> block(kModuleInfoSize, 0);
  const uint16_t fields[] = {
      identity.HardwareCode,   identity.SerialNumber,    identity.FirmwareVersion,
      identity.ModifiedYear,   identity.ModifiedMonth,   identity.ModifiedDay,
      identity.CalibratedYear, identity.CalibratedMonth, identity.CalibratedDay};
  constexpr size_t kFirstFieldOffset = 18;
  size_t offset = kFirstFieldOffset;
  for (const uint16_t field : fields) {
    PutWord(block, offset, field);
    offset += 2;
  }
  return block;
}

PeltaModule::PeltaModule(Clock& clock, Pacing pacing)
    : clock_(clock), pacing_(pacing), lastTicks_(clock.Ticks()) {}

// ---- host side ----

void PeltaModule::HostWrite(uint8_t byte, uint32_t hostBaudRate) {
  std::lock_guard<std::mutex> lock(mutex_);
  // Catching up first brings nowUs_ to the present; the due time of the new byte is counted from
  // it.
  CatchUpLocked();
  if (!LineUpLocked()) return;
  if (!acceptingData_) {
    // A held byte keeps the rate it was written at, because the host may change its rate before
    // CTS returns.
    if (heldInput_.size() < kHostQueueLimit) heldInput_.push_back({byte, hostBaudRate});
    return;
  }
  SendToModuleLocked(byte, hostBaudRate);
  CatchUpLocked();  // without pacing the byte is there already
}

bool PeltaModule::HostRead(uint8_t& byte, uint32_t hostBaudRate) {
  std::lock_guard<std::mutex> lock(mutex_);
  CatchUpLocked();
  // Due times in the queue never decrease, so if the front byte is not due, no later one is.
  if (toHost_.empty() || toHost_.front().dueUs > nowUs_) return false;
  const OnLine next = toHost_.front();
  toHost_.pop_front();
  // What counts is the host's rate at the time of reading against the module's rate when the byte
  // was queued. A ready byte 0x06 sent at 9600 and read at 19200 comes out as 0xF9.
  byte = next.baudRate == hostBaudRate ? next.byte : static_cast<uint8_t>(next.byte ^ kGarbleMask);
  return true;
}

int PeltaModule::HostQueued() {
  std::lock_guard<std::mutex> lock(mutex_);
  CatchUpLocked();
  int count = 0;
  for (const OnLine& next : toHost_) {
    if (next.dueUs > nowUs_) break;
    ++count;
  }
  return count;
}

void PeltaModule::HostPurge() {
  std::lock_guard<std::mutex> lock(mutex_);
  // Drops only what the host could already have read; bytes still travelling arrive afterwards as
  // usual.
  CatchUpLocked();
  while (!toHost_.empty() && toHost_.front().dueUs <= nowUs_) toHost_.pop_front();
}

ModemLines PeltaModule::Lines() {
  std::lock_guard<std::mutex> lock(mutex_);
  // No catching up is needed here, since the lines depend on the four state flags alone and not on
  // received bytes.
  return LinesLocked();
}

int PeltaModule::MsToNextActivity() {
  std::lock_guard<std::mutex> lock(mutex_);
  CatchUpLocked();
  std::optional<uint64_t> next;
  for (const std::deque<OnLine>* line : {&toHost_, &toModule_}) {
    // Only the front of each queue matters, as it is the earliest due. Held input is left out
    // because it waits for SetAcceptingData, not for the clock.
    if (!line->empty()) next = std::min(next.value_or(line->front().dueUs), line->front().dueUs);
  }
  if (!next) return -1;
  if (*next <= nowUs_) return 0;
  // Rounds up, so a caller that sleeps this long finds the byte due: 1041 us gives 2 ms. Rounding
  // down would wake it early and make it ask again.
  return static_cast<int>((*next - nowUs_ + 999) / 1000);
}

// A byte due at dueUs is there from the first tick of the clock at or after it.
int PeltaModule::MsToNextHostByte() {
  std::lock_guard<std::mutex> lock(mutex_);
  CatchUpLocked();
  std::optional<uint64_t> next;
  const auto notDue = std::find_if(toHost_.begin(), toHost_.end(),
                                   [&](const OnLine& onLine) { return onLine.dueUs > nowUs_; });
  if (notDue != toHost_.end()) next = notDue->dueUs;
  if (!toModule_.empty())
    next = std::min(next.value_or(toModule_.back().dueUs), toModule_.back().dueUs);
  if (!next) return -1;
  return static_cast<int>((*next + 999) / 1000 - clockMs_);
}

void PeltaModule::SetListener(EndpointListener* listener) {
  // The listener is called with this mutex held, so once SetListener(nullptr) returns, no call to
  // the old listener is still running.
  std::lock_guard<std::mutex> lock(mutex_);
  listener_ = listener;
}

// ---- physical states ----

void PeltaModule::PowerOn() {
  std::lock_guard<std::mutex> lock(mutex_);
  ChangeLinesLocked([&] {
    if (powered_) return;
    powered_ = true;
    // While the simulator's power is out the switch is only remembered, and RestorePower does the
    // restart later.
    if (!powerFailed_) RestartLocked();
  });
}

void PeltaModule::PowerOff() {
  std::lock_guard<std::mutex> lock(mutex_);
  ChangeLinesLocked([&] {
    if (!powered_) return;
    // The cut catches up first, so bytes that arrived before the power went are still taken and
    // logged.
    CutLineLocked();
    powered_ = false;
  });
}

void PeltaModule::PlugCable() {
  std::lock_guard<std::mutex> lock(mutex_);
  // Plugging in does not restart the module: one that kept its power still has its bit rate and
  // link state from before the pull.
  ChangeLinesLocked([&] { cablePlugged_ = true; });
}

void PeltaModule::UnplugCable() {
  std::lock_guard<std::mutex> lock(mutex_);
  ChangeLinesLocked([&] {
    if (!cablePlugged_) return;
    CutLineLocked();
    cablePlugged_ = false;
  });
}

void PeltaModule::FailPower() {
  std::lock_guard<std::mutex> lock(mutex_);
  ChangeLinesLocked([&] {
    if (powerFailed_) return;
    CutLineLocked();
    powerFailed_ = true;
  });
}

void PeltaModule::RestorePower() {
  std::lock_guard<std::mutex> lock(mutex_);
  ChangeLinesLocked([&] {
    if (!powerFailed_) return;
    powerFailed_ = false;
    if (powered_) RestartLocked();
  });
}

void PeltaModule::SetAcceptingData(bool on) {
  std::lock_guard<std::mutex> lock(mutex_);
  CatchUpLocked();
  // Bytes already on the line when CTS drops still arrive; only later writes are held.
  ChangeLinesLocked([&] { acceptingData_ = on; });
  if (!on) return;
  // The mutex stays held during the release, so a new write cannot overtake the held bytes. The
  // line need not be checked: a cut empties heldInput_, and nothing is added while the line is
  // down.
  while (!heldInput_.empty()) {
    const HeldByte held = heldInput_.front();
    heldInput_.pop_front();
    SendToModuleLocked(held.byte, held.baudRate);
  }
  CatchUpLocked();
}

// ---- behaviour ----

void PeltaModule::SetAnswerLatency(uint32_t ms) {
  std::lock_guard<std::mutex> lock(mutex_);
  // Affects only answers queued from now on; bytes already in toHost_ keep their due times.
  answerLatencyMs_ = ms;
}

void PeltaModule::SetReadyDelay(uint32_t ms) {
  std::lock_guard<std::mutex> lock(mutex_);
  readyDelayMs_ = ms;
}

void PeltaModule::SetReadyAnswers(bool on) {
  std::lock_guard<std::mutex> lock(mutex_);
  readyAnswers_ = on;
}

void PeltaModule::SetEchoMode(EchoMode mode) {
  std::lock_guard<std::mutex> lock(mutex_);
  echoMode_ = mode;
}

void PeltaModule::SetIdentification(IdentificationOptions options) {
  std::lock_guard<std::mutex> lock(mutex_);
  identification_ = std::move(options);
}

// ---- the module's own messages ----

bool PeltaModule::InjectStationEvent(int16_t event) {
  std::lock_guard<std::mutex> lock(mutex_);
  CatchUpLocked();
  if (!LineUpLocked()) return false;
  const auto code = static_cast<uint16_t>(event);
  const std::vector<uint8_t> payload = {
      static_cast<uint8_t>(kStationEventWord & 0xFF), static_cast<uint8_t>(kStationEventWord >> 8),
      static_cast<uint8_t>(code & 0xFF), static_cast<uint8_t>(code >> 8)};
  // For digit 2 the payload is 01 00 02 00, and the line carries 02 01 00 10 22 00 0D because the
  // payload's 02 must be stuffed. The event is sent whether or not the link is open.
  SendFrameLocked(payload, 0);
  // Nothing the host did leads to these bytes, so a host that is waiting must be woken to ask for
  // the new due time.
  if (listener_ != nullptr) listener_->BytesQueued();
  return true;
}

bool PeltaModule::InjectBytes(const std::vector<uint8_t>& bytes) {
  std::lock_guard<std::mutex> lock(mutex_);
  CatchUpLocked();
  if (!LineUpLocked()) return false;
  // The bytes go out as given, without delimiters or stuffing, so a test can send broken or
  // partial frames.
  for (const uint8_t byte : bytes) SendLocked(byte, 0);
  if (listener_ != nullptr) listener_->BytesQueued();
  return true;
}

bool PeltaModule::LiftHandset() { return InjectStationEvent(kHandsetLifted); }
bool PeltaModule::HangUp() { return InjectStationEvent(kHandsetDown); }
bool PeltaModule::DialDigit(int16_t digitCode) { return InjectStationEvent(digitCode); }
bool PeltaModule::DialTimeout() { return InjectStationEvent(kDialTimeout); }

// ---- observation ----

std::vector<Receipt> PeltaModule::Receipts() const {
  std::lock_guard<std::mutex> lock(mutex_);
  // Returns a copy, so the caller can walk through it without the lock while the module goes on
  // logging. There is no catching up here: bytes that arrived since the last host-side call are
  // not in it yet.
  return {receipts_.begin(), receipts_.end()};
}

std::vector<CommandRecord> PeltaModule::Commands() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return {commands_.begin(), commands_.end()};
}

void PeltaModule::ClearLogs() {
  std::lock_guard<std::mutex> lock(mutex_);
  receipts_.clear();
  commands_.clear();
}

ModuleState PeltaModule::State() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return state_;
}

// State() takes and releases the mutex itself. Locking here as well would deadlock, because
// std::mutex is not recursive.
std::string PeltaModule::StateJson() const { return emu::StateJson(State()); }

// ---- internals (mutex_ held) ----

bool PeltaModule::LineUpLocked() const { return powered_ && cablePlugged_ && !powerFailed_; }

ModemLines PeltaModule::LinesLocked() const {
  ModemLines lines;
  // A pulled cable hides the power failure too: DCD is set only with the cable in.
  if (!cablePlugged_) return lines;
  lines.dsr = LineUpLocked();
  lines.cts = LineUpLocked() && acceptingData_;
  lines.dcd = powerFailed_;
  return lines;
}

// Compares the lines before and after, so a change the host cannot see, such as switching off with
// the cable pulled, is not reported. The listener runs with mutex_ held and must not call back
// into the module.
template <typename Change>
void PeltaModule::ChangeLinesLocked(Change change) {
  const ModemLines before = LinesLocked();
  change();
  const ModemLines after = LinesLocked();
  if (after != before && listener_ != nullptr) listener_->LinesChanged(after, clock_.Ticks());
}

uint64_t PeltaModule::ClockUsLocked() {
  const uint32_t ticks = clock_.Ticks();
  // The unsigned difference survives a wrap of the tick counter: from 0xFFFFFFF0 to 0x00000010 is
  // 32 ms. The clock has to be read at least once per 2^32 ms, or whole turns are lost.
  clockMs_ += static_cast<uint32_t>(ticks - lastTicks_);  // modulo 2^32
  lastTicks_ = ticks;
  return clockMs_ * 1000;
}

// Turns a module time back into clock ticks by going back from the last reading. With lastTicks_
// 5000 and clockMs_ 2000, the time 1500000 us gives 4500.
uint32_t PeltaModule::TicksAtLocked(uint64_t us) const {
  return lastTicks_ - static_cast<uint32_t>(clockMs_ - us / 1000);
}

uint64_t PeltaModule::ByteTimeUs(uint32_t bitRate) const {
  // A rate of 0 must not reach the division. Otherwise the result is cut to whole microseconds:
  // 1041 at 9600, 86 at 115200.
  if (pacing_ == Pacing::Unpaced || bitRate == 0) return 0;
  return kBitsPerByte * kMicrosecondsPerSecond / bitRate;
}

void PeltaModule::CatchUpLocked() {
  const uint64_t now = ClockUsLocked();
  while (!toModule_.empty() && toModule_.front().dueUs <= now) {
    const OnLine arrived = toModule_.front();
    toModule_.pop_front();
    // The module's present becomes the arrival time, not the time of the call, so answers do not
    // depend on how often the host polls. A frame whose last byte arrived at 10 ms gets its ready
    // byte at 14.041 ms (3 ms delay plus 1041 us at 9600), even if the call comes at 50 ms.
    nowUs_ = std::max(nowUs_, arrived.dueUs);
    // Must come before the byte is taken: a byte that arrives after the echo has gone out is
    // judged at the new rate.
    TakeSpeedChangeLocked();
    TakeHostByteLocked(arrived.byte, arrived.baudRate);
  }
  nowUs_ = std::max(nowUs_, now);
  // Catches a change that fell due after the last arrived byte or with none waiting.
  TakeSpeedChangeLocked();
}

void PeltaModule::TakeSpeedChangeLocked() {
  if (speedChangePending_ && speedChangeAtUs_ <= nowUs_) {
    state_.bitRate = pendingBaudRate_;
    speedChangePending_ = false;
  }
}

void PeltaModule::SendToModuleLocked(uint8_t byte, uint32_t hostBaudRate) {
  if (toModule_.size() >= kHostQueueLimit) return;
  // Bytes written together queue up behind each other: two written at time 0 at 9600 are due at
  // 1041 and 2082 us. The host's own rate sets the pace, even when the module will read garbage.
  toModuleFreeUs_ = std::max(toModuleFreeUs_, nowUs_) + ByteTimeUs(hostBaudRate);
  toModule_.push_back({byte, hostBaudRate, toModuleFreeUs_});
}

void PeltaModule::RestartLocked() {
  ResetReceiverLocked();
  state_ = ModuleState{};
  // A change still pending would otherwise move the restarted module off its power-up rate. The
  // logs survive a restart.
  speedChangePending_ = false;
}

// Bytes still on their way either way are lost, and so is a half-received frame or sequence.
void PeltaModule::CutLineLocked() {
  CatchUpLocked();
  while (!toHost_.empty() && toHost_.back().dueUs > nowUs_) toHost_.pop_back();
  // The lost bytes no longer occupy the line, so the next answer need not wait for them.
  toHostFreeUs_ = std::min(toHostFreeUs_, nowUs_);
  toModule_.clear();
  toModuleFreeUs_ = nowUs_;
  heldInput_.clear();
  ResetReceiverLocked();
}

// Logs whatever was half received before clearing it, so those bytes still show up in the
// receipts. When the receiver is idle nothing is logged.
void PeltaModule::ResetReceiverLocked() {
  switch (receiveState_) {
    case ReceiveState::Frame:
      LogLocked(ReceiptKind::AbandonedFrame, framePayload_);
      break;
    case ReceiveState::Dollar:
      LogLocked(ReceiptKind::Stray, {kSpeedRequestLead});
      break;
    case ReceiveState::DollarS:
      LogLocked(ReceiptKind::Stray, {kSpeedRequestLead, kSpeedRequestLetter});
      break;
    case ReceiveState::Escape:
      LogLocked(ReceiptKind::Stray, {kEscapeByte});
      break;
    case ReceiveState::Idle:
      break;
  }
  receiveState_ = ReceiveState::Idle;
  framePayload_.clear();
  unstuffNext_ = false;
  frameOverlong_ = false;
}

void PeltaModule::TakeHostByteLocked(uint8_t byte, uint32_t hostBaudRate) {
  // Garbage bypasses the receiver: a frame or sequence under way stays as it is and goes on with
  // the next byte at the right rate. Consecutive garbage at one rate grows a single receipt;
  // another rate or another kind of receipt in between starts a new one.
  if (hostBaudRate != state_.bitRate) {
    Receipt* last = receipts_.empty() ? nullptr : &receipts_.back();
    if (last != nullptr && last->kind == ReceiptKind::Garbage &&
        last->hostBaudRate == hostBaudRate) {
      last->bytes.push_back(byte);
      last->ticks = TicksAtLocked(nowUs_);
    } else {
      Append(receipts_, Receipt{ReceiptKind::Garbage, {byte}, hostBaudRate, TicksAtLocked(nowUs_)});
    }
    return;
  }
  ReceiveLocked(byte);
}

void PeltaModule::ReceiveLocked(uint8_t byte) {
  if (receiveState_ == ReceiveState::Frame) {
    ReceiveInFrameLocked(byte);
  } else {
    ReceiveOutsideFrameLocked(byte);
  }
}

void PeltaModule::ReceiveOutsideFrameLocked(uint8_t byte) {
  // A link sequence under way goes on, or ends as stray bytes and the byte starts afresh.
  switch (receiveState_) {
    case ReceiveState::Dollar:
      if (byte == kSpeedRequestLetter) {
        receiveState_ = ReceiveState::DollarS;
        return;
      }
      break;
    case ReceiveState::DollarS:
      if (SpeedOfCode(byte)) {
        receiveState_ = ReceiveState::Idle;
        TakeSpeedRequestLocked(byte);
        return;
      }
      break;
    case ReceiveState::Escape:
      if (byte == kCloseLetter) {
        receiveState_ = ReceiveState::Idle;
        TakeEscapeZLocked();
        return;
      }
      break;
    case ReceiveState::Idle:
    case ReceiveState::Frame:
      break;
  }
  // The byte did not continue the sequence, so its beginning is logged as stray and the byte is
  // looked at again as a first byte. In "$$S4" the first '$' becomes stray, and the rest is a
  // valid request for 19200.
  ResetReceiverLocked();

  switch (byte) {
    case kStartOfFrame:
      receiveState_ = ReceiveState::Frame;
      break;
    case kEndOfFrame:
      TakeLinkCheckLocked();
      break;
    case kSpeedRequestLead:
      receiveState_ = ReceiveState::Dollar;
      break;
    case kEscapeByte:
      receiveState_ = ReceiveState::Escape;
      break;
    default:
      LogLocked(ReceiptKind::Stray, {byte});
      break;
  }
}

// Delimiters count wherever they stand, since a payload byte of the same value arrives stuffed:
// 0x0D comes as 10 2D. '$' and ESC are plain data here, so link sequences have no effect inside a
// frame.
void PeltaModule::ReceiveInFrameLocked(uint8_t byte) {
  switch (byte) {
    case kStartOfFrame:  // restarts the frame
      ResetReceiverLocked();
      receiveState_ = ReceiveState::Frame;
      break;
    case kEndOfFrame:
      TakeFrameLocked();
      break;
    case kStuffByte:
      unstuffNext_ = true;
      break;
    default: {
      // The mark from the stuff byte applies to one byte only: 10 26 yields 06.
      const uint8_t data = unstuffNext_ ? static_cast<uint8_t>(byte ^ kStuffXor) : byte;
      unstuffNext_ = false;
      if (framePayload_.size() < kMaxFramePayload) {
        framePayload_.push_back(data);
      } else {
        // The frame still runs to its end byte and is answered; only the surplus is dropped and
        // the receipt marked.
        frameOverlong_ = true;
      }
      break;
    }
  }
}

void PeltaModule::TakeSpeedRequestLocked(uint8_t code) {
  LogLocked(ReceiptKind::SpeedRequest, {kSpeedRequestLead, kSpeedRequestLetter, code});
  if (echoMode_ == EchoMode::Silent) return;
  SendLocked(kSpeedRequestLead, answerLatencyMs_);
  SendLocked(kSpeedRequestLetter, answerLatencyMs_);
  if (echoMode_ == EchoMode::WrongSpeedCode) {
    // Picks a code that is in the table but differs from the request: '1' is answered with '7',
    // every other code with '1'.
    const uint8_t other =
        code == kSpeedCodes.front().code ? kSpeedCodes.back().code : kSpeedCodes.front().code;
    SendLocked(other, answerLatencyMs_);
    return;
  }
  // The new rate starts when the last echo byte has gone out, so the whole echo travels at the old
  // one. At 9600 with 2 ms latency the three bytes are due 3041, 4082 and 5123 us after the
  // request, and the change comes at 5123.
  speedChangeAtUs_ = SendLocked(code, answerLatencyMs_);
  // The value is present, because the receiver passes on only codes found in the table.
  pendingBaudRate_ = *SpeedOfCode(code);
  speedChangePending_ = true;
}

void PeltaModule::TakeLinkCheckLocked() {
  LogLocked(ReceiptKind::LinkCheck, {kEndOfFrame});
  if (echoMode_ == EchoMode::Silent) return;
  SendLocked(kEndOfFrame, answerLatencyMs_);
  // The link counts as open from the arrival of the check, not from the end of the echo. In Silent
  // mode this point is not reached and the link stays as it was.
  state_.linkOpen = true;
  state_.idle = false;
  SendIdentificationLocked();
}

void PeltaModule::TakeEscapeZLocked() {
  LogLocked(ReceiptKind::EscapeZ, {kEscapeByte, kCloseLetter});
  state_.linkOpen = false;
  // Takes effect at once and without an answer. Bytes already queued for the host keep the rate
  // they were sent at. A pending speed change must go too, or it would undo the return to the
  // power-up rate.
  state_.bitRate = kPowerUpBaudRate;
  speedChangePending_ = false;
}

void PeltaModule::TakeFrameLocked() {
  Receipt receipt{ReceiptKind::Frame, framePayload_, state_.bitRate, TicksAtLocked(nowUs_)};
  receipt.overlong = frameOverlong_;
  // The receipt is built before DecodeCommand is handed state_, so it records the rate at which
  // the frame came in.
  Append(receipts_, std::move(receipt));
  Append(commands_, DecodeCommand(framePayload_, state_));
  receiveState_ = ReceiveState::Idle;
  framePayload_.clear();
  unstuffNext_ = false;
  frameOverlong_ = false;
  // The ready byte acknowledges the frame as such: an empty or overlong one gets it too.
  if (readyAnswers_) SendLocked(kReadyByte, readyDelayMs_);
}

void PeltaModule::LogLocked(ReceiptKind kind, std::vector<uint8_t> bytes) {
  Append(receipts_, Receipt{kind, std::move(bytes), state_.bitRate, TicksAtLocked(nowUs_)});
}

// The delay counts from nowUs_, so bytes sent together with the same delay are held up once, not
// each. At 10 ms with a 3 ms delay and 9600, the first is due at 14041 us and the second at 15082
// us.
uint64_t PeltaModule::SendLocked(uint8_t byte, uint32_t delayMs) {
  // A line never reorders bytes: each starts when the one before has gone.
  const uint64_t start = std::max(nowUs_ + uint64_t{delayMs} * 1000, toHostFreeUs_);
  const uint64_t due = start + ByteTimeUs(state_.bitRate);
  // A byte lost to a full queue takes no line time, but the caller still gets a usable due time.
  if (toHost_.size() >= kHostQueueLimit) return due;
  toHostFreeUs_ = due;
  toHost_.push_back(OnLine{byte, state_.bitRate, due});
  return due;
}

// The counterpart of ReceiveInFrameLocked: the two delimiters go out bare, and a payload byte of
// the same value as a delimiter or signal goes out as the stuff byte and the value XOR 0x20.
void PeltaModule::SendFrameLocked(const std::vector<uint8_t>& payload, uint32_t delayMs) {
  SendLocked(kStartOfFrame, delayMs);
  for (const uint8_t byte : payload) {
    if (NeedsStuffing(byte)) {
      SendLocked(kStuffByte, delayMs);
      SendLocked(static_cast<uint8_t>(byte ^ kStuffXor), delayMs);
    } else {
      SendLocked(byte, delayMs);
    }
  }
  SendLocked(kEndOfFrame, delayMs);
}

// The text travels bare, outside any frame and without stuffing. The delay counts from the arrival
// of the link check, and the echo queued before still goes first.
void PeltaModule::SendIdentificationLocked() {
  const IdentificationOptions& id = identification_;
  const auto sendText = [&] {
    if (!id.sendText) return;
    for (const char c : id.text) SendLocked(static_cast<uint8_t>(c), id.delayMs);
  };
  const auto sendFrame = [&] {
    if (id.sendFrame) SendFrameLocked(id.block, id.delayMs);
  };
  if (id.frameFirst) {
    sendFrame();
    sendText();
  } else {
    sendText();
    sendFrame();
  }
}

}  // namespace mirel::emu
