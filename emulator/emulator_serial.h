// Serial ports that lead to module emulators in the same process: the in-memory backend and the
// factory that maps port names to modules.
//
// Thread safety: an EmulatorSerial guards its own members with one mutex (mutex_), so its calls
// may come from several threads; the module it leads to is thread-safe itself. The DSR changes
// have a lock of their own (dsrMutex_), taken last, because the module reports them holding its
// lock; the owner's wake signal is notified with the module's lock held too. The factory may be
// used from any thread once its ports are connected. Modules must outlive the backends that lead to
// them.
#pragma once

#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "module_endpoint.h"
#include "platform/dsr_change_log.h"
#include "platform/serial_backend.h"
#include "platform/serial_ports.h"

namespace mirel::emu {

// A port whose far end is a module endpoint; bytes pass at the bit rate the host configured, and
// the module's DSR changes are told with the times they happened. The owner is woken when the
// module's lines change or it sends of its own accord; the bytes it answers with fall due as the
// module's clock passes (MsToUnsignalledInput). Without a module (null) the
// device does not exist and Open fails.
class EmulatorSerial final : public SerialBackend, private EndpointListener {
 public:
  EmulatorSerial(std::string deviceName, ModuleEndpoint* module);
  ~EmulatorSerial() override;

  // Fails when there is no module or another backend has the same module open.
  bool Open() override;
  bool IsOpen() const override;
  int32_t MsToUnsignalledInput() override;
  bool Configure(const LineSettings& settings) override;
  bool GetModemLines(ModemLines& lines) override;
  DsrReport TakeDsrChange(DsrChange& change) override;
  bool QueuedInput(int& count) override;
  bool ReadByte(uint8_t& byte) override;
  bool WriteByte(uint8_t byte) override;
  bool Purge() override;
  bool ClearError() override;
  void Close() override;
  std::string LastErrorText() const override;

  // The settings the host configured last.
  LineSettings Settings() const;

 private:
  bool OpenLocked(const char* operation);  // sets the error text when the port is closed
  void LinesChanged(const ModemLines& lines, uint32_t ticks) override;
  void BytesQueued() override { Wake(); }

  const std::string deviceName_;
  ModuleEndpoint* const module_;
  mutable std::mutex mutex_;  // guards the members below
  bool open_ = false;
  LineSettings settings_;
  std::string lastError_;
  std::mutex dsrMutex_;  // guards dsrChanges_
  DsrChangeLog dsrChanges_;
};

// Port names ("COM1", compared without letter case) mapped to modules; an unknown name gives a
// port that does not exist.
class EmulatorPortFactory final : public SerialPortFactory {
 public:
  void Connect(const std::string& comName, ModuleEndpoint& module);
  std::unique_ptr<SerialBackend> Create(const std::string& comName) override;

 private:
  mutable std::mutex mutex_;                        // guards modules_
  std::map<std::string, ModuleEndpoint*> modules_;  // key: the name in upper case
};

}  // namespace mirel::emu
