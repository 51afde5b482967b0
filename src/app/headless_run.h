// mirel --headless: the program without a desk, for a lab PC or a service. No window and no
// display (a QCoreApplication); the protocol lines also on standard output; the remote-control
// server always on, as it is the only way in; nothing ever waits for an operator.
#pragma once

#include "app/command_line.h"

class QCoreApplication;

namespace mirel {

// Runs the program on app's event loop until its shut-down ends the process with its exit code.
// When the server has nowhere to listen it returns kExitRemoteServerFailed at once, before anything
// is started, with the reason on standard error.
int RunHeadless(const CommandLine& commandLine, QCoreApplication& app);

}  // namespace mirel
