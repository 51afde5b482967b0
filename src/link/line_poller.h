// The line-state poll: takes in what each present module sent, up to the end of one frame, and
// hands a complete station event frame to the exchange emulation.
//
// Thread safety: PollLineState and StationChangeFinished are called by both watcher threads; the
// poll guard lets one poll run at a time, and a caller that finds it taken returns kPollBusy at
// once. A poll that changed the exchange state keeps the guard until StationChangeFinished. The
// port accesses take each port object's port lock and the exchange emulation's commands the command
// lock, so a poll may run while the user-interface thread sends commands. ModuleLink::Port must not
// change while a watcher runs.
#pragma once

#include <atomic>
#include <cstdint>
#include <optional>

#include "link/exchange.h"
#include "link/module_link.h"
#include "link/watcher_hooks.h"

namespace mirel {

// Word 0 of a station event frame.
inline constexpr uint16_t kStationEventWord = 1;

class LinePoller {
 public:
  LinePoller(ModuleLink& link, ExchangeEmulation& exchange);
  LinePoller(const LinePoller&) = delete;
  LinePoller& operator=(const LinePoller&) = delete;

  // One poll over channel A, then channel B (only when A gave nothing); a channel whose module is
  // absent is skipped. Returns a kPoll... result; after kPollStateChanged no poll runs until
  // StationChangeFinished, so that the handler of the change reads the states this poll set.
  int16_t PollLineState();
  // The lines of the change were written (or will not be): releases the poll guard.
  void StationChangeFinished();

 private:
  // The result that ends the poll at this channel, or nothing to go on with the next one.
  std::optional<int16_t> PollChannel(int channel);

  ModuleLink& link_;
  ExchangeEmulation& exchange_;
  std::atomic_flag pollGuard_ = ATOMIC_FLAG_INIT;  // set while a poll runs
};

}  // namespace mirel
