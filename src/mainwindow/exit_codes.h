// The exit codes of mirel.
#pragma once

namespace mirel {

enum ExitCode : int {
  kExitOperator = 0,
  kExitConfigurationRefused = 1,
  kExitIdentificationFailed = 2,
  kExitPowerFailure = 3,
  // --headless: the remote-control server did not start, and nothing else can control the program.
  kExitRemoteServerFailed = 4,
  kExitUsage = 64,
  kExitInternalError = 70
};

}  // namespace mirel
