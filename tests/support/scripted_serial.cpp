#include "support/scripted_serial.h"

#include <algorithm>
#include <utility>

namespace mirel::test {

// Splits the byte into two hex digits: 0x2A from the host prints as "host 2A".
void PrintTo(const WireByte& wire, std::ostream* os) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  *os << (wire.fromHost ? "host " : "module ") << kDigits[wire.byte >> 4]
      << kDigits[wire.byte & 15];
}

ScriptedSerial::ScriptedSerial(Clock* clock) : clock_(clock) {}

void ScriptedSerial::SetLines(bool cts, bool dsr, bool dcd) {
  std::lock_guard<std::mutex> guard(mutex_);
  SetLinesLocked(ModemLines{cts, dsr, dcd}, Now());
  Wake();
}

void ScriptedSerial::SetLinesAt(uint32_t ticks, bool cts, bool dsr, bool dcd) {
  std::lock_guard<std::mutex> guard(mutex_);
  // Only noted here and applied by a later call that looks at the lines. Just the front entry is
  // tested, so changes have to be added in order of time.
  lineChanges_.push_back({ticks, ModemLines{cts, dsr, dcd}});
}

void ScriptedSerial::TellDsrChanges(bool tell) {
  std::lock_guard<std::mutex> guard(mutex_);
  tellDsrChanges_ = tell;
}

void ScriptedSerial::Deliver(const std::vector<uint8_t>& bytes) {
  std::lock_guard<std::mutex> guard(mutex_);
  Queue(bytes, Now());
  Wake();
}

void ScriptedSerial::DeliverAt(uint32_t ticks, const std::vector<uint8_t>& bytes) {
  std::lock_guard<std::mutex> guard(mutex_);
  Queue(bytes, ticks);
}

// Bytes due at 120 behind one due at 150 are moved to 150. The signed difference also holds when
// the tick counter wraps: 5 counts as 21 ticks after 0xFFFFFFF0.
void ScriptedSerial::Queue(const std::vector<uint8_t>& bytes, uint32_t due) {
  // A byte cannot be read before the one ahead of it, so due times never decrease along the
  // queue; that lets QueuedInput count by bisection.
  if (!incoming_.empty() && static_cast<int32_t>(incoming_.back().due - due) > 0)
    due = incoming_.back().due;
  for (const uint8_t byte : bytes) incoming_.push_back({byte, due});
}

void ScriptedSerial::Reply(std::vector<uint8_t> after, std::vector<uint8_t> reply,
                           uint32_t delayMs) {
  std::lock_guard<std::mutex> guard(mutex_);
  steps_.push_back({std::move(after), std::move(reply), delayMs, false});
}

void ScriptedSerial::ReplyEvery(std::vector<uint8_t> after, std::vector<uint8_t> reply,
                                uint32_t delayMs) {
  std::lock_guard<std::mutex> guard(mutex_);
  // A repeating step never leaves the front, so steps added after it are not reached.
  steps_.push_back({std::move(after), std::move(reply), delayMs, true});
}

void ScriptedSerial::Fail(SerialCall call, std::string text, int skip) {
  std::lock_guard<std::mutex> guard(mutex_);
  const int index = static_cast<int>(call);
  // The skip counts from now: after 4 calls, a skip of 2 stores 6, so calls 5 and 6 pass and the
  // 7th fails. Later calls go on failing until Heal.
  failures_[index] = {true, std::move(text), calls_[index] + skip};
}

void ScriptedSerial::Heal(SerialCall call) {
  std::lock_guard<std::mutex> guard(mutex_);
  failures_[static_cast<int>(call)].active = false;
}

std::vector<uint8_t> ScriptedSerial::Written() const {
  std::lock_guard<std::mutex> guard(mutex_);
  return written_;
}

// The bytes gathered for the current script step stay, so a request that is half written can still
// be completed.
void ScriptedSerial::ClearWritten() {
  std::lock_guard<std::mutex> guard(mutex_);
  written_.clear();
  transcript_.clear();
}

std::vector<WireByte> ScriptedSerial::Transcript() const {
  std::lock_guard<std::mutex> guard(mutex_);
  return transcript_;
}

std::vector<LineSettings> ScriptedSerial::Configurations() const {
  std::lock_guard<std::mutex> guard(mutex_);
  return configurations_;
}

int ScriptedSerial::Calls(SerialCall call) const {
  std::lock_guard<std::mutex> guard(mutex_);
  return calls_[static_cast<int>(call)];
}

int ScriptedSerial::Unread() const {
  std::lock_guard<std::mutex> guard(mutex_);
  return static_cast<int>(incoming_.size());
}

bool ScriptedSerial::Closed() const {
  std::lock_guard<std::mutex> guard(mutex_);
  return closed_;
}

// Each call is counted before it can fail, so Calls includes refused ones. A scripted failure goes
// ahead of the check for an open port and sets the error text.
bool ScriptedSerial::Enter(SerialCall call, bool needsOpen) {
  const int index = static_cast<int>(call);
  ++calls_[index];
  const Failure& failure = failures_[index];
  if (failure.active && calls_[index] > failure.skip) {
    lastError_ = failure.text;
    return false;
  }
  if (needsOpen && !open_) {
    lastError_ = "The port is not open";
    return false;
  }
  return true;
}

// Without a clock everything is due at once. The signed difference keeps the comparison right
// across a wrap of the tick counter.
bool ScriptedSerial::Due(uint32_t due) const {
  return clock_ == nullptr || static_cast<int32_t>(clock_->Ticks() - due) >= 0;
}

uint32_t ScriptedSerial::Now() const { return clock_ != nullptr ? clock_->Ticks() : 0; }

void ScriptedSerial::SetLinesLocked(const ModemLines& lines, uint32_t ticks) {
  lines_ = lines;
  dsrChanges_.Note(lines.dsr, ticks);
}

void ScriptedSerial::ApplyLineChanges() {
  while (!lineChanges_.empty() && Due(lineChanges_.front().due)) {
    // Noted with the scheduled tick rather than the current one, so a late look at the lines does
    // not shift the time of the change.
    SetLinesLocked(lineChanges_.front().lines, lineChanges_.front().due);
    lineChanges_.pop_front();
  }
}

void ScriptedSerial::RunScript() {
  if (steps_.empty()) return;
  const Step& step = steps_.front();
  // Compares from the end, so bytes ahead of the request do not matter: 'x', '$', 'S', '4' matches
  // a step waiting for '$', 'S', '4'. An empty request matches on the next byte written.
  if (sinceStep_.size() < step.after.size() ||
      !std::equal(step.after.rbegin(), step.after.rend(), sinceStep_.rbegin()))
    return;
  Queue(step.reply, Now() + step.delayMs);
  // Bytes that completed one step must not count towards the next.
  sinceStep_.clear();
  // Popped last, because step refers to the front element.
  if (!step.repeat) steps_.pop_front();
}

// The backend outlives its port objects: the signal changes under the lock that Wake runs under.
void ScriptedSerial::SetWakeSignal(WakeSignal* signal) {
  std::lock_guard<std::mutex> guard(mutex_);
  SerialBackend::SetWakeSignal(signal);
}

// Delayed replies and line changes fall due as the clock passes; the rest is woken for.
int32_t ScriptedSerial::MsToUnsignalledInput() {
  std::lock_guard<std::mutex> guard(mutex_);
  if (clock_ == nullptr) return kEverythingSignalled;
  const uint32_t now = Now();
  int32_t ms = kEverythingSignalled;
  const auto earliest = [&](uint32_t due) {
    const int32_t until = std::max(TicksUntil(now, due), 0);
    ms = ms < 0 ? until : std::min(ms, until);
  };
  const auto notDue = std::find_if(incoming_.begin(), incoming_.end(),
                                   [&](const Incoming& incoming) { return !Due(incoming.due); });
  if (notDue != incoming_.end()) earliest(notDue->due);
  if (!lineChanges_.empty()) earliest(lineChanges_.front().due);
  return ms;
}

bool ScriptedSerial::Open() {
  std::lock_guard<std::mutex> guard(mutex_);
  if (!Enter(SerialCall::Open, false)) return false;
  open_ = true;
  // Overdue changes are applied before the reset, so the DSR level noted after it is the one at
  // opening. Input delivered before opening stays queued.
  ApplyLineChanges();
  dsrChanges_.Reset();
  dsrChanges_.Note(lines_.dsr, Now());
  return true;
}

bool ScriptedSerial::IsOpen() const {
  std::lock_guard<std::mutex> guard(mutex_);
  return open_;
}

bool ScriptedSerial::Configure(const LineSettings& settings) {
  std::lock_guard<std::mutex> guard(mutex_);
  if (!Enter(SerialCall::Configure)) return false;
  configurations_.push_back(settings);
  return true;
}

bool ScriptedSerial::GetModemLines(ModemLines& lines) {
  std::lock_guard<std::mutex> guard(mutex_);
  if (!Enter(SerialCall::ModemLines)) return false;
  ApplyLineChanges();
  lines = lines_;
  return true;
}

DsrReport ScriptedSerial::TakeDsrChange(DsrChange& change) {
  std::lock_guard<std::mutex> guard(mutex_);
  // Without a clock a change has no time to report, so the caller gets the same answer as from a
  // port that cannot tell.
  if (!Enter(SerialCall::TakeDsrChange) || clock_ == nullptr || !tellDsrChanges_)
    return DsrReport::CannotTell;
  ApplyLineChanges();
  return dsrChanges_.Take(Now(), change) ? DsrReport::Changed : DsrReport::NoChange;
}

bool ScriptedSerial::QueuedInput(int& count) {
  std::lock_guard<std::mutex> guard(mutex_);
  if (!Enter(SerialCall::QueuedInput)) return false;
  // If the last byte is due, all are, since due times never decrease along the queue.
  if (incoming_.empty() || Due(incoming_.back().due)) {
    count = static_cast<int>(incoming_.size());
    return true;
  }
  // Finds the first byte not yet due by bisection: with due times 10, 20 and 30 at tick 25, the
  // count is 2.
  const auto firstNotDue =
      std::partition_point(incoming_.begin(), incoming_.end(),
                           [&](const Incoming& incoming) { return Due(incoming.due); });
  count = static_cast<int>(firstNotDue - incoming_.begin());
  return true;
}

bool ScriptedSerial::ReadByte(uint8_t& byte) {
  std::lock_guard<std::mutex> guard(mutex_);
  if (!Enter(SerialCall::ReadByte)) return false;
  if (incoming_.empty() || !Due(incoming_.front().due)) {
    lastError_ = "No byte waiting";
    return false;
  }
  byte = incoming_.front().byte;
  incoming_.pop_front();
  // Recorded when read, not when delivered, so the transcript shows the order in which the program
  // saw the traffic.
  transcript_.push_back({false, byte});
  return true;
}

bool ScriptedSerial::WriteByte(uint8_t byte) {
  std::lock_guard<std::mutex> guard(mutex_);
  if (!Enter(SerialCall::WriteByte)) return false;
  written_.push_back(byte);
  transcript_.push_back({true, byte});
  sinceStep_.push_back(byte);
  // Runs before the write returns, so a reply without delay can be read straight away.
  RunScript();
  return true;
}

bool ScriptedSerial::Purge() {
  std::lock_guard<std::mutex> guard(mutex_);
  if (!Enter(SerialCall::Purge)) return false;
  // Also drops replies that are not due yet; the script and its progress stay.
  incoming_.clear();
  return true;
}

bool ScriptedSerial::ClearError() {
  std::lock_guard<std::mutex> guard(mutex_);
  return Enter(SerialCall::ClearError);
}

void ScriptedSerial::Close() {
  std::lock_guard<std::mutex> guard(mutex_);
  // A port that was not open does not count as closed, so Closed tells of a real close. Opening
  // again does not reset that.
  if (!open_) return;
  open_ = false;
  closed_ = true;
}

std::string ScriptedSerial::LastErrorText() const {
  std::lock_guard<std::mutex> guard(mutex_);
  return lastError_;
}

namespace {

// What Create hands out: the factory keeps the backend itself for the test to inspect.
class SharedSerial final : public SerialBackend {
 public:
  explicit SharedSerial(std::shared_ptr<ScriptedSerial> target) : target_(std::move(target)) {}
  void SetWakeSignal(WakeSignal* signal) override { target_->SetWakeSignal(signal); }
  int32_t MsToUnsignalledInput() override { return target_->MsToUnsignalledInput(); }
  bool Open() override { return target_->Open(); }
  bool IsOpen() const override { return target_->IsOpen(); }
  bool Configure(const LineSettings& settings) override { return target_->Configure(settings); }
  bool GetModemLines(ModemLines& lines) override { return target_->GetModemLines(lines); }
  DsrReport TakeDsrChange(DsrChange& change) override { return target_->TakeDsrChange(change); }
  bool QueuedInput(int& count) override { return target_->QueuedInput(count); }
  bool ReadByte(uint8_t& byte) override { return target_->ReadByte(byte); }
  bool WriteByte(uint8_t byte) override { return target_->WriteByte(byte); }
  bool Purge() override { return target_->Purge(); }
  bool ClearError() override { return target_->ClearError(); }
  void Close() override { target_->Close(); }
  std::string LastErrorText() const override { return target_->LastErrorText(); }

 private:
  std::shared_ptr<ScriptedSerial> target_;
};

}  // namespace

ScriptedSerial& ScriptedPortFactory::Add(const std::string& comName) {
  std::lock_guard<std::mutex> guard(mutex_);
  auto& port = ports_[comName];
  // A port created earlier keeps its old far end through its shared pointer; only later Create
  // calls get the new one.
  port = std::make_shared<ScriptedSerial>(clock_);
  return *port;
}

ScriptedSerial& ScriptedPortFactory::Port(const std::string& comName) {
  std::lock_guard<std::mutex> guard(mutex_);
  // Throws std::out_of_range for a name that was not added.
  return *ports_.at(comName);
}

std::vector<std::string> ScriptedPortFactory::Requested() const {
  std::lock_guard<std::mutex> guard(mutex_);
  return requested_;
}

std::unique_ptr<SerialBackend> ScriptedPortFactory::Create(const std::string& comName) {
  std::lock_guard<std::mutex> guard(mutex_);
  // Recorded before the lookup, so names without a port are listed too.
  requested_.push_back(comName);
  const auto found = ports_.find(comName);
  if (found != ports_.end()) return std::make_unique<SharedSerial>(found->second);
  // Not stored in the map, so each request for a missing name gets its own port whose Open keeps
  // failing.
  auto missing = std::make_shared<ScriptedSerial>(clock_);
  missing->Fail(SerialCall::Open, "The system cannot find the file specified.");
  return std::make_unique<SharedSerial>(missing);
}

}  // namespace mirel::test
