// Hand-over of calls to the user-interface thread.
//
// Thread safety: Send and Post may be called from any thread.
#pragma once

#include <functional>

namespace mirel {

class UiDispatcher {
 public:
  virtual ~UiDispatcher() = default;
  // Runs fn on the user-interface thread and returns after it ran. Called on the user-interface
  // thread itself, it runs fn at once.
  virtual void Send(std::function<void()> fn) = 0;
  // Queues fn for the user-interface thread and returns at once.
  virtual void Post(std::function<void()> fn) = 0;
};

}  // namespace mirel
