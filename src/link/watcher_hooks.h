// What a module's watcher thread reaches outside its own port object: the line-state poll shared
// by both watchers, and the main window's handlers of the two messages a watcher sends.
#pragma once

#include <cstdint>

namespace mirel {

// Results of PollLineState, in the order the poll tests for them. Only kPollStateChanged has an
// effect (the watcher then sends the station-changed message).
inline constexpr int16_t kPollStateChanged = 1;
inline constexpr int16_t kPollNothing = 0;
inline constexpr int16_t kPollStrayCharacter = -1;  // a character outside a frame, dropped
inline constexpr int16_t kPollDsrOff = -2;
inline constexpr int16_t kPollCtsOff = -3;
// The other watcher's poll was running: this one looked at nothing, and its watcher tries again
// shortly, so that what woke it is not left for the next pass.
inline constexpr int16_t kPollBusy = -4;

// Thread safety: PollLineState and StationChangeFinished are called on the watcher threads, both
// of them possibly at once; StationChanged (message 1425) and DeviceLost (message 1424) run on the
// user-interface thread.
class WatcherHooks {
 public:
  virtual ~WatcherHooks() = default;
  // A poll that returns kPollStateChanged keeps the poll to itself until its watcher calls
  // StationChangeFinished: the lines of one change are written before the next event is handled.
  virtual int16_t PollLineState() = 0;
  // The station-changed message of the last poll was handled, or its watcher was told to stop
  // before it was; polls may run again.
  virtual void StationChangeFinished() = 0;
  virtual void StationChanged() = 0;
  // port is the PortNumber of the watcher whose module's DSR line went off.
  virtual void DeviceLost(int32_t port) = 0;
};

}  // namespace mirel
