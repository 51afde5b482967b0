// When a drop of a module's DSR line means the module is lost: the line off for longer than
// kDsrLossMs. Shorter drops (a bouncing contact, a short power dip) are ignored.
//
// Thread safety: not synchronised; one watcher thread owns each rule.
#pragma once

#include <cstdint>

namespace mirel {

inline constexpr uint32_t kDsrLossMs = 20;

// Fed with the line's changes in the order they happened and the ticks at which they happened,
// on one clock.
class DsrDropRule {
 public:
  DsrDropRule(bool on, uint32_t ticks);

  // A change of the line at ticks. A repeated state changes nothing, except that an earlier time
  // for a drop moves its start back.
  void Change(bool on, uint32_t ticks);
  // True once a drop lasted longer than kDsrLossMs: one that ended, or the present one by now.
  // Only meaningful when every change up to now has been fed.
  bool Lost(uint32_t now) const;
  // Milliseconds from now until the present drop becomes a loss; UINT32_MAX while the line is on.
  uint32_t MsToLoss(uint32_t now) const;

 private:
  bool on_;
  uint32_t offSince_ = 0;  // start of the present drop
  bool lost_ = false;
};

}  // namespace mirel
