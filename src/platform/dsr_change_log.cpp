#include "platform/dsr_change_log.h"

namespace mirel {

void DsrChangeLog::Note(bool on, uint32_t ticks) {
  const bool changed = state_.has_value() && *state_ != on;
  state_ = on;
  if (!changed) return;
  changes_.push_back({on, ticks});
  if (changes_.size() > kLimit) changes_.pop_front();
}

bool DsrChangeLog::Take(uint32_t nowTicks, DsrChange& change) {
  if (changes_.empty()) return false;
  const Entry entry = changes_.front();
  changes_.pop_front();
  const auto age = static_cast<int32_t>(nowTicks - entry.ticks);  // modulo 2^32
  change = DsrChange{entry.on, age > 0 ? static_cast<uint32_t>(age) : 0};
  return true;
}

void DsrChangeLog::Reset() {
  state_.reset();
  changes_.clear();
}

}  // namespace mirel
