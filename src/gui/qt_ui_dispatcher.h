// UiDispatcher on the Qt event loop; it also runs the user-interface thread's activity: a posted
// call goes through UiActivity::RunHandOver (held while the thread waits inside an operation),
// and the activity's releases are queued on the event loop.
//
// Thread safety: Send and Post may be called from any thread. Send from another thread blocks
// until the user-interface thread has run the call, so it must not be used while that thread
// waits for the caller, nor once the event loop has stopped; it runs also while the thread waits
// inside an operation (the protocol lines of the port objects). The constructor and destructor
// run on the user-interface thread.
#pragma once

#include <QObject>
#include <functional>

#include "platform/ui_activity.h"
#include "platform/ui_dispatcher.h"

namespace mirel {

class QtUiDispatcher final : public UiDispatcher {
 public:
  // The constructing thread is the user-interface thread. The activity must outlive this object.
  explicit QtUiDispatcher(UiActivity& activity);
  ~QtUiDispatcher() override;
  QtUiDispatcher(const QtUiDispatcher&) = delete;
  QtUiDispatcher& operator=(const QtUiDispatcher&) = delete;

  void Send(std::function<void()> fn) override;
  void Post(std::function<void()> fn) override;

 private:
  UiActivity& activity_;
  QObject context_;  // lives in the user-interface thread; queued calls run in its thread
};

}  // namespace mirel
