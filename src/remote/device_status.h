// The simulator's own status conditions, which the program sets and clears, as the condition
// registers of the SCPI OPERation and QUEStionable status. Each change goes to the registers of
// every client attached, whose transition filters make events of it (by default of a condition
// that becomes true); a client that connects later sees only the changes after it connected.
//
// The bits, all in the ranges SCPI leaves to the instrument:
//   OPERation    bit 8  (256)   a campaign runs
//   QUEStionable bit 9  (512)   channel A's module was lost (its connector pulled, its line dead)
//                bit 10 (1024)  channel B's module was lost
//                bit 11 (2048)  the simulator's power failed
//                bit 12 (4096)  a module command failed: set when an action's module command
//                               fails, cleared when a later action's module commands all went out
//
// Thread safety: the user-interface thread only (the program's handlers and the sessions run
// there).
#pragma once

#include <cstdint>
#include <vector>

#include "remote/scpi_status.h"

namespace mirel::remote {

enum class DeviceCondition {
  kCampaignRunning,
  kModuleLostA,
  kModuleLostB,
  kPowerFailed,
  kModuleCommandFailed,
};

// The condition of a lost module of channel 0 (A) or 1 (B).
DeviceCondition ModuleLost(int channel);

class DeviceStatus {
 public:
  void Set(DeviceCondition condition);
  void Clear(DeviceCondition condition);

  uint16_t OperationCondition() const { return operation_; }
  uint16_t QuestionableCondition() const { return questionable_; }

  // A client's status gets the changes from now until it is detached.
  void Attach(ScpiStatus& client);
  void Detach(ScpiStatus& client);

 private:
  void Change(DeviceCondition condition, bool holds);

  uint16_t operation_ = 0;
  uint16_t questionable_ = 0;
  std::vector<ScpiStatus*> clients_;
};

// What an action's module commands tell the status (Actions::commandsSent): one failed sets
// kModuleCommandFailed, all gone out clears it.
void ReportCommandsSent(DeviceStatus& device, bool failed);

}  // namespace mirel::remote
