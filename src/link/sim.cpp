#include "link/sim.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <condition_variable>
#include <utility>

namespace mirel {
namespace {

constexpr int kNoByte = -1;
constexpr uint32_t kNegotiationBitRate = 9600;
constexpr uint32_t kSettleMs = 60;
constexpr uint32_t kEchoMs = 100;
constexpr uint32_t kCloseMs = 200;

struct SpeedCode {
  int32_t bitRate;
  uint8_t code;
};
// 9600 bit/s has no code: the module listens at it already, only the link check is sent.
constexpr std::array<SpeedCode, 6> kSpeedCodes = {
    {{2400, '1'}, {4800, '2'}, {19200, '4'}, {38400, '5'}, {57600, '6'}, {115200, '7'}}};

// How often a watcher waiting for the user-interface thread checks whether it was told to stop.
constexpr std::chrono::milliseconds kStopCheck{10};

// A call handed to the user-interface thread, which its sender waits for.
class HandOver {
 public:
  void Finish() {
    std::lock_guard<std::mutex> guard(mutex_);
    finished_ = true;
    done_.notify_all();
  }
  // Returns once Finish ran or stop() is true.
  template <typename Stop>
  void Wait(Stop stop) {
    std::unique_lock<std::mutex> lock(mutex_);
    while (!finished_ && !stop()) done_.wait_for(lock, kStopCheck);
  }

 private:
  std::mutex mutex_;  // guards finished_
  std::condition_variable done_;
  bool finished_ = false;
};

}  // namespace

std::string OpenErrorText(int code) {
  switch (code) {
    case kOpenNoPort:
      return "отсутствует";
    case kOpenDeviceOff:
      return "устройство выключено";
    case kOpenDeviceDisconnected:
      return "устройство отключено";
    case kOpenNoEcho:
    case kOpenWrongEcho:
      return "отказ устройства - требуется перезапуск";
    case kOpenBadSpeed:
      return "недопустимая скорость";
    default:
      return "системная ошибка";
  }
}

// ---- DeviceThread ----

DeviceThread::~DeviceThread() { Stop(); }

void DeviceThread::Resume() {
  if (started_) return;
  started_ = true;
  thread_ = std::thread([this] { Execute(); });
}

void DeviceThread::Terminate() { terminated_.store(true); }

void DeviceThread::WaitFor() {
  if (thread_.joinable() && thread_.get_id() != std::this_thread::get_id()) thread_.join();
}

void DeviceThread::Stop() {
  Terminate();
  WaitFor();
}

// ---- Device ----

Device::Device(LinkServices& services, int32_t port) : PortNumber(port), services_(services) {}

Device::~Device() {
  Stop();
  CloseHandle();
}

template <typename Call>
bool Device::WithBackend(const char* tag, PortErrors& errors, Call call) {
  std::lock_guard<std::mutex> guard(backendLock_);
  if (!Handle || !Handle->IsOpen()) return false;
  if (call(*Handle)) return true;
  AddError(errors, {tag, Handle->LastErrorText()});
  return false;
}

bool Device::IsOpen() const {
  std::lock_guard<std::mutex> guard(backendLock_);
  return Handle && Handle->IsOpen();
}

int Device::InitPort() {
  std::unique_ptr<SerialBackend> backend = services_.ports.Create(ComPortName(PortNumber));
  if (backend) backend->SetWakeSignal(&wake_);
  if (!backend || !backend->Open()) {
    ShowErrors({{"Init_bad_handle", backend ? backend->LastErrorText() : std::string()}});
    return kOpenNoPort;
  }
  {
    std::lock_guard<std::mutex> guard(backendLock_);
    Handle = std::move(backend);
  }
  // 9600 bit/s, 8 data bits, no parity, 1 stop bit; DTR on, RTS handshake, output flow by CTS.
  Dcb = LineSettings{};
  PortErrors errors;
  if (!WithBackend("Init_set_DCB", errors, [&](SerialBackend& b) { return b.Configure(Dcb); })) {
    ShowErrors(errors);
    return kOpenSystemError;
  }
  Delay(services_.clock, kSettleMs);
  CommClr();
  return kOpenOk;
}

int Device::SetSpeed(uint32_t bitRate, bool apply) {
  if (!IsOpen()) return kOpenNoPort;
  Dcb.baudRate = bitRate;
  if (!apply) return kOpenOk;
  PortErrors ignored;  // the caller reports a refusal with its own message box
  const bool set = WithBackend("", ignored, [&](SerialBackend& b) { return b.Configure(Dcb); });
  return set ? kOpenOk : kOpenSystemError;
}

bool Device::PutQuiet(uint8_t byte, PortErrors& errors) {
  return WithBackend("Put", errors, [&](SerialBackend& b) { return b.WriteByte(byte); });
}

bool Device::PutQuiet(std::span<const uint8_t> bytes, PortErrors& errors) {
  return WithBackend("Put", errors, [&](SerialBackend& b) { return b.WriteBytes(bytes); });
}

void Device::Put(uint8_t byte) {
  PortErrors errors;
  PutQuiet(byte, errors);
  ShowErrors(errors);
}

bool Device::Getch() {
  if (Terminated()) return false;
  PortErrors errors;
  bool read = false;
  {
    std::lock_guard<std::mutex> guard(backendLock_);
    int count = 0;
    // An input queue that cannot be read just means no byte, without a message box.
    if (Handle && Handle->IsOpen() && Handle->QueuedInput(count) && count > 0) {
      uint8_t byte = 0;
      read = Handle->ReadByte(byte);
      if (!read) AddError(errors, {"Getch() - Read", Handle->LastErrorText()});
    }
  }
  ShowErrors(errors);
  return read;
}

int Device::GetNoWaitQuiet(PortErrors& errors) {
  int count = 0;
  if (!WithBackend("GetNoWait - Clear", errors,
                   [&](SerialBackend& b) { return b.QueuedInput(count); }) ||
      count <= 0) {
    return kNoByte;
  }
  uint8_t byte = 0;
  if (!WithBackend("GetNoWait - Read", errors, [&](SerialBackend& b) { return b.ReadByte(byte); }))
    return kNoByte;
  return byte;
}

int Device::GetNoWait() {
  PortErrors errors;
  const int byte = GetNoWaitQuiet(errors);
  ShowErrors(errors);
  return byte;
}

void Device::CommClr() {
  PortErrors errors;
  WithBackend("CommClr()", errors, [](SerialBackend& b) { return b.Purge(); });
  ShowErrors(errors);
  Getch();
}

bool Device::ReadLines(ModemLines& lines, const char* tag, PortErrors& errors) {
  lines = ModemLines{};
  if (WithBackend(tag, errors, [&](SerialBackend& b) { return b.GetModemLines(lines); }))
    return true;
  lines = ModemLines{};
  return false;
}

bool Device::ReadLine(bool ModemLines::*line, const char* tag) {
  PortErrors errors;
  ModemLines lines;
  ReadLines(lines, tag, errors);
  ShowErrors(errors);
  return lines.*line;
}

bool Device::GetCTS() { return ReadLine(&ModemLines::cts, "GetCTS"); }

bool Device::GetDSR() { return ReadLine(&ModemLines::dsr, "GetDSR"); }

bool Device::GetDCD() { return ReadLine(&ModemLines::dcd, "GetDCD"); }

bool Device::DsrReadsOff() {
  PortErrors ignored;
  ModemLines lines;
  return ReadLines(lines, "", ignored) && !lines.dsr;
}

DsrReport Device::TakeDsrChange(DsrChange& change) {
  std::lock_guard<std::mutex> guard(backendLock_);
  if (!Handle || !Handle->IsOpen()) return DsrReport::CannotTell;
  return Handle->TakeDsrChange(change);
}

bool Device::WaitForInput(uint64_t seen, uint32_t until) {
  int32_t unannounced = kEverythingSignalled;
  {
    std::lock_guard<std::mutex> guard(backendLock_);
    if (Handle && Handle->IsOpen()) unannounced = Handle->MsToUnsignalledInput();
  }
  Clock& clock = services_.clock;
  const uint32_t now = clock.Ticks();
  const bool dueFirst = unannounced >= 0 && unannounced < TicksUntil(now, until);
  const uint32_t wakeAt = dueFirst ? now + static_cast<uint32_t>(unannounced) : until;
  clock.WaitUntil(wakeAt, wake_, seen);
  return wake_.Count() != seen || (dueFirst && TicksUntil(clock.Ticks(), wakeAt) <= 0);
}

PortParams Device::GetPortParams() const {
  return PortParams{PortNumber, Dcb.baudRate, Dcb.dataBits, static_cast<uint8_t>(Dcb.stopBits),
                    static_cast<uint8_t>(Dcb.parity)};
}

void Device::PostProtocolLine(const std::string& text) {
  services_.ui.Send([this, text] { services_.protocol.WriteProtocol(text); });
}

void Device::ShowLastError(const std::string& tag) {
  std::string text;
  {
    std::lock_guard<std::mutex> guard(backendLock_);
    if (Handle) text = Handle->LastErrorText();
  }
  ShowErrors({{tag, text}});
}

void Device::AddError(PortErrors& errors, PortError error) {
  if (std::find(errors.begin(), errors.end(), error) == errors.end())
    errors.push_back(std::move(error));
}

void Device::ShowErrors(const PortErrors& errors) {
  for (const PortError& error : errors)
    services_.operatorServices.MessageBox("LastError - " + error.tag, error.text);
}

void Device::ClearError() {
  PortErrors ignored;  // clearing is best effort: the failure was reported already
  WithBackend("", ignored, [](SerialBackend& b) { return b.ClearError(); });
}

bool Device::CloseHandle() {
  bool wasOpen = false;
  {
    std::lock_guard<std::mutex> guard(backendLock_);
    if (!Handle) return false;
    wasOpen = Handle->IsOpen();
    Handle->Close();
    Handle->SetWakeSignal(nullptr);
    Handle.reset();
  }
  wake_.Notify();  // a waiter looks again and finds the port closed
  return wasOpen;
}

// ---- SIM ----

SIM::SIM(LinkServices& services, int32_t port, int32_t speed) : Device(services, port) {
  Speed = speed;
  const int result = OpenModule();
  if (result != kOpenOk) ReportOpenError(result);
}

SIM::~SIM() {
  Stop();
  alive_->store(false);
}

int SIM::OpenModule() {
  const int result = InitPort();
  if (result != kOpenOk) return result;
  if (!GetDSR()) return kOpenDeviceOff;
  if (!GetCTS()) return kOpenDeviceDisconnected;
  return NegotiateSpeed();
}

int SIM::NegotiateSpeed() {
  PortErrors errors;  // a failure here is shown by ReportOpenError as a system error
  ModemLines lines;
  if (!ReadLines(lines, "", errors)) return kOpenSystemError;
  if (!lines.dsr) return kOpenDeviceOff;

  if (Speed != static_cast<int32_t>(kNegotiationBitRate)) {
    const auto entry = std::find_if(kSpeedCodes.begin(), kSpeedCodes.end(),
                                    [&](const SpeedCode& s) { return s.bitRate == Speed; });
    if (entry == kSpeedCodes.end()) return kOpenBadSpeed;
    Put(kSpeedRequest1);
    Put(kSpeedRequest2);
    Put(entry->code);
    Delay(services_.clock, kEchoMs);
    const int first = GetNoWait();
    if (first == kNoByte) return kOpenNoEcho;
    if (first != kSpeedRequest1 || GetNoWait() != kSpeedRequest2 || GetNoWait() != entry->code)
      return kOpenWrongEcho;
    if (SetSpeed(static_cast<uint32_t>(Speed), true) != kOpenOk) return kOpenSystemError;
  }

  Put(kEndOfFrame);  // the link check
  Delay(services_.clock, kEchoMs);
  const int echo = GetNoWait();
  if (echo == kNoByte) return kOpenNoEcho;
  if (echo != kEndOfFrame) return kOpenWrongEcho;

  std::lock_guard<std::mutex> hold(portLock_);
  decoder_.Reset();
  return kOpenOk;
}

void SIM::ReportOpenError(int code) {
  const std::string text = ComPortName(PortNumber) + ": " + OpenErrorText(code);
  if (code == kOpenSystemError) {
    ShowLastError("SIM init sys error");
    ClearError();
  }
  PostProtocolLine(text);
  ClosePort();
}

int SIM::SendFrame(const uint8_t* bytes, int count) {
  PortErrors errors;
  const int sent = SendFrame(bytes, count, errors);
  ShowErrors(errors);
  return sent;
}

int SIM::SendFrame(const uint8_t* bytes, int count, PortErrors& errors) {
  std::lock_guard<std::mutex> hold(portLock_);
  if (count <= 0 || !IsOpen() || !decoder_.TakeReady()) return 0;
  // The first byte that cannot be written ends the frame, as the rest would fail the same way.
  return PutQuiet(EncodeFrame({bytes, static_cast<std::size_t>(count)}), errors) ? count : 0;
}

void SIM::UpdateLineBits(PortErrors& errors) {
  ModemLines lines;
  ReadLines(lines, "SIOGetch", errors);
  decoder_.SetLines(lines.cts, lines.dsr);
}

uint16_t SIM::SIOGetch() {
  bool received = false;
  PortErrors errors;
  const uint16_t status = SIOGetch(received, errors);
  ShowErrors(errors);
  return status;
}

uint16_t SIM::SIOGetch(bool& received, PortErrors& errors) {
  std::lock_guard<std::mutex> hold(portLock_);
  UpdateLineBits(errors);
  const int byte = GetNoWaitQuiet(errors);
  received = byte != kNoByte;
  return received ? decoder_.Decode(static_cast<uint8_t>(byte)) : decoder_.StatusWord();
}

uint16_t SIM::TakeInFrame() {
  constexpr uint16_t kReturnedBits = kStatusCharacter | kStatusEscape | kStatusCharMask;
  PortErrors errors;
  uint16_t returned = 0;
  uint16_t status = 0;
  {
    std::lock_guard<std::mutex> hold(portLock_);
    UpdateLineBits(errors);
    // A frame that waits already is the one to handle; the bytes behind it wait for the next
    // pass, so that frames are handled in the order they arrived.
    for (int taken = 0; taken < kTakeInLimit; ++taken) {
      if (decoder_.StatusWord() & kStatusFrameReady) break;
      const int byte = GetNoWaitQuiet(errors);
      if (byte == kNoByte) break;
      const uint16_t value = decoder_.Decode(static_cast<uint8_t>(byte));
      if (value & kStatusCharacter) returned &= static_cast<uint16_t>(~kStatusCharMask);
      returned |= value & kReturnedBits;
    }
    status = decoder_.StatusWord() | returned;
  }
  ShowErrors(errors);
  return status;
}

int SIM::ReadFrame(uint8_t* dest, int max) {
  std::lock_guard<std::mutex> hold(portLock_);
  return decoder_.ReadFrame(dest, max);
}

void SIM::ClosePort() {
  if (!IsOpen()) return;
  if (GetDSR() && GetCTS()) {
    PortErrors errors;
    {
      std::lock_guard<std::mutex> hold(portLock_);
      if (PutQuiet(kEscapeByte, errors)) PutQuiet(kCloseLetter, errors);
    }
    ShowErrors(errors);
    Delay(services_.clock, kCloseMs);
  }
  if (CloseHandle()) PostProtocolLine(ComPortName(PortNumber) + ": Канал деинициализирован");
}

// The watcher: the line-state poll as soon as something arrived and at least every 100 ms, and the
// DSR line followed between the polls. A drop of more than kDsrLossMs ends the thread and reports
// the module lost, unless the thread was told to stop. The watcher sleeps until something arrives,
// the next poll is due, a drop under way would become a loss, or, when the backend cannot tell
// line changes, the next sample of the line is due. After a poll that changed the exchange state
// it polls again at once, since another event may wait behind the one it handled; a poll that
// found the other watcher's running is tried again after kPollRetryMs.
void SIM::Execute() {
  if (hooks_ == nullptr) return;
  Clock& clock = services_.clock;
  DsrDropRule dsr(GetDSR(), clock.Ticks());
  bool sampling = false;
  uint32_t lastSample = clock.Ticks();
  uint32_t lastPoll = clock.Ticks();
  uint64_t seen = InputCount();
  bool arrived = false;  // something may have come in since the last poll
  bool retry = false;    // the last poll looked at nothing
  while (!Terminated()) {
    if (arrived || static_cast<uint32_t>(clock.Ticks() - lastPoll) > kPollIntervalMs) {
      seen = InputCount();
      const int16_t result = hooks_->PollLineState();
      if (result == kPollStateChanged) {
        SendStationChanged();
        hooks_->StationChangeFinished();
      }
      arrived = result == kPollStateChanged;
      retry = result == kPollBusy;
      lastPoll = clock.Ticks();
    }
    sampling = sampling || !FollowDsr(dsr);
    if (sampling) {
      // A sampled line counts as back on from the last sample that saw it off: not knowing when
      // it came back, the watcher takes the drop for the shorter one.
      const bool on = GetDSR();
      dsr.Change(on, on ? lastSample : clock.Ticks());
      lastSample = clock.Ticks();
    }
    const uint32_t now = clock.Ticks();
    if (dsr.Lost(now)) break;
    if (arrived) continue;
    const uint32_t sincePoll = std::min(now - lastPoll, kPollIntervalMs + 1);
    const uint32_t toPoll = retry ? kPollRetryMs : kPollIntervalMs + 1 - sincePoll;
    const uint32_t wake =
        now + std::min({toPoll, dsr.MsToLoss(now), sampling ? kDsrSampleMs : toPoll});
    arrived = WaitForInput(seen, wake) || retry;
  }
  if (!Terminated()) PostDeviceLost();
}

// Every change the backend has waiting, then the line as it is now, taken only when no change came
// in meanwhile: it makes up for a change the backend missed.
bool SIM::FollowDsr(DsrDropRule& dsr) {
  Clock& clock = services_.clock;
  bool sampled = false;
  bool line = false;
  uint32_t sampledAt = 0;
  for (;;) {
    DsrChange change;
    switch (TakeDsrChange(change)) {
      case DsrReport::CannotTell:
        return false;
      case DsrReport::Changed:
        dsr.Change(change.on, clock.Ticks() - change.ageMs);
        sampled = false;
        break;
      case DsrReport::NoChange:
        if (sampled) {
          dsr.Change(line, sampledAt);
          return true;
        }
        line = GetDSR();
        sampledAt = clock.Ticks();
        sampled = true;
        break;
    }
  }
}

// Message 1425: returns once the main window wrote the lines of the new state pair, so the next
// poll sees them written; or at once when the thread is told to stop meanwhile.
void SIM::SendStationChanged() {
  auto handOver = std::make_shared<HandOver>();
  services_.ui.Post([hooks = hooks_, alive = alive_, handOver] {
    if (alive->load()) hooks->StationChanged();
    handOver->Finish();
  });
  handOver->Wait([this] { return Terminated(); });
}

// Message 1424, the watcher's last act.
void SIM::PostDeviceLost() {
  services_.ui.Post([hooks = hooks_, alive = alive_, port = PortNumber] {
    if (alive->load()) hooks->DeviceLost(port);
  });
}

}  // namespace mirel
