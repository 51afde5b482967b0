#include "link/dsr_drop_rule.h"

#include <limits>

namespace mirel {
namespace {

// ticks - since, modulo 2^32; negative when ticks is the earlier one.
int32_t Since(uint32_t since, uint32_t ticks) { return static_cast<int32_t>(ticks - since); }

}  // namespace

DsrDropRule::DsrDropRule(bool on, uint32_t ticks) : on_(on), offSince_(ticks) {}

void DsrDropRule::Change(bool on, uint32_t ticks) {
  if (on == on_) {
    if (!on && Since(offSince_, ticks) < 0) offSince_ = ticks;
    return;
  }
  on_ = on;
  if (!on) {
    offSince_ = ticks;
  } else if (Since(offSince_, ticks) > static_cast<int32_t>(kDsrLossMs)) {
    lost_ = true;
  }
}

bool DsrDropRule::Lost(uint32_t now) const {
  return lost_ || (!on_ && Since(offSince_, now) > static_cast<int32_t>(kDsrLossMs));
}

uint32_t DsrDropRule::MsToLoss(uint32_t now) const {
  if (on_) return std::numeric_limits<uint32_t>::max();
  const int32_t left = static_cast<int32_t>(kDsrLossMs) + 1 - Since(offSince_, now);
  return left > 0 ? static_cast<uint32_t>(left) : 0;
}

}  // namespace mirel
