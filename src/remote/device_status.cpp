/*
 * Keeps the device's conditions as bits in two words and passes each real change on to the
 * attached clients' event registers. Set and Clear both go through Change, which finds the word
 * and bit, updates the word and then tells the clients.
 */
#include "remote/device_status.h"

#include <vector>

namespace mirel::remote {
namespace {

struct ConditionBit {
  bool questionable;  // else operation
  uint16_t bit;
};

ConditionBit BitOf(DeviceCondition condition) {
  switch (condition) {
    case DeviceCondition::kCampaignRunning:
      return {false, 1 << 8};
    case DeviceCondition::kModuleLostA:
      return {true, 1 << 9};
    case DeviceCondition::kModuleLostB:
      return {true, 1 << 10};
    case DeviceCondition::kPowerFailed:
      return {true, 1 << 11};
    case DeviceCondition::kModuleCommandFailed:
      return {true, 1 << 12};
  }
  return {false, 0};
}

}  // namespace

DeviceCondition ModuleLost(int channel) {
  return channel == 0 ? DeviceCondition::kModuleLostA : DeviceCondition::kModuleLostB;
}

void DeviceStatus::Set(DeviceCondition condition) { Change(condition, true); }

void DeviceStatus::Clear(DeviceCondition condition) { Change(condition, false); }

void DeviceStatus::Change(DeviceCondition condition, bool holds) {
  const ConditionBit bit = BitOf(condition);
  uint16_t& bits = bit.questionable ? questionable_ : operation_;
  // Setting a condition that already holds ends here, so clients see no second rise.
  if (((bits & bit.bit) != 0) == holds) return;
  // The bit is known to differ from the wanted state, so flipping it is enough.
  bits ^= bit.bit;
  for (ScpiStatus* client : clients_) {
    EventRegister& events = bit.questionable ? client->Questionable() : client->Operation();
    // The first argument carries rises, the second falls: losing channel A's module passes (512,
    // 0), its return (0, 512).
    events.Change(holds ? bit.bit : 0, holds ? 0 : bit.bit);
  }
}

void ReportCommandsSent(DeviceStatus& device, bool failed) {
  if (failed) {
    device.Set(DeviceCondition::kModuleCommandFailed);
  } else {
    device.Clear(DeviceCondition::kModuleCommandFailed);
  }
}

// Only the address is kept, so a client must be detached before it is destroyed.
void DeviceStatus::Attach(ScpiStatus& client) { clients_.push_back(&client); }

void DeviceStatus::Detach(ScpiStatus& client) { std::erase(clients_, &client); }

}  // namespace mirel::remote
