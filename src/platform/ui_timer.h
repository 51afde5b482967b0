// A single-shot timer of the user-interface thread: a call the event loop runs once its time has
// come (also from inside a modal show's loop or an operation's wait, as any timer event).
//
// Thread safety: user-interface thread only.
#pragma once

#include <cstdint>
#include <functional>

namespace mirel {

class UiTimer {
 public:
  virtual ~UiTimer() = default;
  // Runs fn once, delayMs from now, in place of a call still due.
  virtual void Start(uint32_t delayMs, std::function<void()> fn) = 0;
  // Drops the call still due, if any.
  virtual void Stop() = 0;
};

}  // namespace mirel
