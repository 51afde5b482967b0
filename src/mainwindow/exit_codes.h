// The exit codes of mirel.
#pragma once

namespace mirel {

enum ExitCode : int {
  kExitOperator = 0,
  kExitConfigurationRefused = 1,
  kExitIdentificationFailed = 2,
  kExitPowerFailure = 3,
  // The ends of a campaign run to its end (--headless --campaign FILE).
  kExitCampaignRefused = 4,   // the campaign file was refused; nothing ran
  kExitCampaignFailed = 5,    // a step's command failed; the run ended there
  kExitCampaignStopped = 6,   // stopped before its end
  kExitReportNotWritten = 7,  // the run ended, but its report could not be written
  kExitUsage = 64,
  kExitInternalError = 70
};

}  // namespace mirel
