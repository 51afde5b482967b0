// The exit codes of the program. An end the operator asked for is 0; whenever the program ends by
// itself with another code it also prints the reason on standard error.
#pragma once

namespace mirel {

enum ExitCode : int {
  kExitOperator = 0,              // menu, close box, SIGTERM, SIGINT; --help and --version
  kExitConfigurationRefused = 1,  // mirel.ini missing, empty, or a value failed its check
  kExitIdentificationFailed = 2,  // a module failed its identification at start-up
  kExitPowerFailure = 3,          // the simulator's power failed
  kExitUsage = 64,                // wrong command line
  kExitInternalError = 70,        // an exception reached the program's entry
};

}  // namespace mirel
