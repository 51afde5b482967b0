// SIGTERM and SIGINT as events of the user-interface thread.
#pragma once

#include <functional>

class QObject;

namespace mirel {

// From now on every SIGTERM and SIGINT runs onSignal on the user-interface thread, from the event
// loop, instead of ending the process: the signal handler only writes a byte to a pipe that a
// socket notifier owned by parent watches. False when the pipe or the handlers cannot be set up.
// Call once, on the user-interface thread.
bool InstallTerminationSignals(QObject& parent, std::function<void()> onSignal);

}  // namespace mirel
