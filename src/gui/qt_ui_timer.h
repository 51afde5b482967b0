// UiTimer on a single-shot Qt timer of the precise kind, so that a campaign's steps start on their
// millisecond. Needs only QtCore's event loop (QCoreApplication or QApplication).
//
// Thread safety: user-interface thread only.
#pragma once

#include <QTimer>
#include <functional>

#include "platform/ui_timer.h"

namespace mirel {

class QtUiTimer final : public UiTimer {
 public:
  QtUiTimer();

  void Start(uint32_t delayMs, std::function<void()> fn) override;
  void Stop() override;

 private:
  QTimer timer_;
  std::function<void()> due_;
};

}  // namespace mirel
