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
  // The ends of a campaign run to its end (--headless --campaign FILE).
  kExitCampaignRefused = 5,   // the campaign file was refused; nothing ran
  kExitCampaignFailed = 6,    // a step's command failed; the run ended there
  kExitCampaignStopped = 7,   // stopped before its end
  kExitReportNotWritten = 8,  // the run ended, but its report could not be written
  kExitUsage = 64,
  kExitInternalError = 70
};

}  // namespace mirel
