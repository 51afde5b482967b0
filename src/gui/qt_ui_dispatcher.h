// UiDispatcher on the Qt event loop.
//
// Thread safety: Send and Post may be called from any thread. Send from another thread blocks
// until the user-interface thread has run the call, so it must not be used while that thread
// waits for the caller, nor once the event loop has stopped.
#pragma once

#include <QObject>
#include <functional>

#include "platform/ui_dispatcher.h"

namespace mirel {

class QtUiDispatcher final : public UiDispatcher {
 public:
  // The constructing thread is the user-interface thread.
  QtUiDispatcher() = default;

  void Send(std::function<void()> fn) override;
  void Post(std::function<void()> fn) override;

 private:
  QObject context_;  // lives in the user-interface thread; queued calls run in its thread
};

}  // namespace mirel
