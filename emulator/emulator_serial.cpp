#include "emulator_serial.h"

#include <algorithm>
#include <cctype>
#include <set>
#include <utility>

namespace mirel::emu {
namespace {

// The modules some backend has open, for exclusive opening across all backends.
std::mutex& ClaimsLock() {
  // Built on first use, so a port opened during another file's static initialisation still finds
  // the lock ready.
  static std::mutex lock;
  return lock;
}
std::set<const ModuleEndpoint*>& Claims() {
  static std::set<const ModuleEndpoint*> claims;  // guarded by ClaimsLock()
  return claims;
}

// The pointer is the key, so two ports with different names on one module still collide. Test and
// claim are one step under the lock.
bool Claim(const ModuleEndpoint* module) {
  std::lock_guard<std::mutex> lock(ClaimsLock());
  return Claims().insert(module).second;
}

void Release(const ModuleEndpoint* module) {
  std::lock_guard<std::mutex> lock(ClaimsLock());
  Claims().erase(module);
}

std::string UpperCase(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
  return text;
}

}  // namespace

EmulatorSerial::EmulatorSerial(std::string deviceName, ModuleEndpoint* module)
    : deviceName_(std::move(deviceName)), module_(module) {}

EmulatorSerial::~EmulatorSerial() { Close(); }

bool EmulatorSerial::Open() {
  std::lock_guard<std::mutex> lock(mutex_);
  if (module_ == nullptr) {
    lastError_ = deviceName_ + ": no such device";
    return false;
  }
  // open_ is tested first, so a second Open on this backend fails without touching the claim set.
  if (open_ || !Claim(module_)) {
    lastError_ = deviceName_ + ": device or resource busy";
    return false;
  }
  open_ = true;
  // The module's lock is not taken under the log's: it reports changes the other way round.
  const bool dsr = module_->Lines().dsr;
  const uint32_t ticks = module_->Ticks();
  {
    std::lock_guard<std::mutex> dsrLock(dsrMutex_);
    dsrChanges_.Reset();
    dsrChanges_.Note(dsr, ticks);
  }
  module_->SetListener(this);
  return true;
}

bool EmulatorSerial::IsOpen() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return open_;
}

bool EmulatorSerial::Configure(const LineSettings& settings) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (!OpenLocked("configure")) return false;
  settings_ = settings;
  return true;
}

bool EmulatorSerial::GetModemLines(ModemLines& lines) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (!OpenLocked("read modem lines")) return false;
  lines = module_->Lines();
  return true;
}

DsrReport EmulatorSerial::TakeDsrChange(DsrChange& change) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (!OpenLocked("take line changes")) return DsrReport::CannotTell;
  // Read before dsrMutex_ is taken, as in Open, so that no module call is made under the log's
  // lock.
  const uint32_t now = module_->Ticks();
  std::lock_guard<std::mutex> dsrLock(dsrMutex_);
  return dsrChanges_.Take(now, change) ? DsrReport::Changed : DsrReport::NoChange;
}

void EmulatorSerial::LinesChanged(const ModemLines& lines, uint32_t ticks) {
  {
    std::lock_guard<std::mutex> dsrLock(dsrMutex_);
    dsrChanges_.Note(lines.dsr, ticks);
  }
  Wake();
}

int32_t EmulatorSerial::MsToUnsignalledInput() {
  std::lock_guard<std::mutex> lock(mutex_);
  if (!open_) return kEverythingSignalled;
  const int ms = module_->MsToNextHostByte();
  return ms < 0 ? kEverythingSignalled : ms;
}

bool EmulatorSerial::QueuedInput(int& count) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (!OpenLocked("count input")) return false;
  count = module_->HostQueued();
  return true;
}

bool EmulatorSerial::ReadByte(uint8_t& byte) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (!OpenLocked("read")) return false;
  if (!module_->HostRead(byte, settings_.baudRate)) {
    lastError_ = deviceName_ + ": read: no byte waiting";
    return false;
  }
  return true;
}

bool EmulatorSerial::WriteByte(uint8_t byte) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (!OpenLocked("write")) return false;
  module_->HostWrite(byte, settings_.baudRate);
  return true;
}

bool EmulatorSerial::Purge() {
  std::lock_guard<std::mutex> lock(mutex_);
  if (!OpenLocked("purge")) return false;
  module_->HostPurge();
  return true;
}

bool EmulatorSerial::ClearError() {
  std::lock_guard<std::mutex> lock(mutex_);
  return OpenLocked("clear error");
}

void EmulatorSerial::Close() {
  std::lock_guard<std::mutex> lock(mutex_);
  if (!open_) return;
  // The listener goes before the claim. Once the claim is released another backend may open the
  // module, and clearing the listener then would wipe out that backend's registration.
  module_->SetListener(nullptr);
  Release(module_);
  open_ = false;
}

std::string EmulatorSerial::LastErrorText() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return lastError_;
}

LineSettings EmulatorSerial::Settings() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return settings_;
}

// The caller must hold mutex_. A read on a closed COM3 leaves "COM3: read: port not open".
bool EmulatorSerial::OpenLocked(const char* operation) {
  if (open_) return true;
  lastError_ = deviceName_ + ": " + operation + ": port not open";
  return false;
}

void EmulatorPortFactory::Connect(const std::string& comName, ModuleEndpoint& module) {
  std::lock_guard<std::mutex> lock(mutex_);
  modules_[UpperCase(comName)] = &module;
}

std::unique_ptr<SerialBackend> EmulatorPortFactory::Create(const std::string& comName) {
  std::lock_guard<std::mutex> lock(mutex_);
  const auto found = modules_.find(UpperCase(comName));
  // The backend gets the name as the caller spelled it, not the upper-case key, so error texts
  // show that spelling.
  return std::make_unique<EmulatorSerial>(comName,
                                          found != modules_.end() ? found->second : nullptr);
}

}  // namespace mirel::emu
