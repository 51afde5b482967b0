// Runs a checked campaign: applies each step's command lines through the host, holds its dwell,
// and records the run for the report.
//
// Schedule: step k is due at the campaign's start plus the dwells of the steps before it, each due
// time computed from the start, so waiting never adds up to drift. A step starts when it is due,
// or, when the commands of the step before it ran past that time, as soon as they are done; that
// step is then late (a step with a dwell of 0 holds nothing and is never late). Later steps keep
// their due times where they can.
//
// Pause and stop never cut a step's commands short: a request while they are being applied takes
// effect once they all are, so the settings in force are always those of whole steps. A pause
// keeps the remaining dwell and shifts every later due time by its length. Stop leaves the
// settings of the last applied step in force. A failed command line ends the run at once (state
// failed): the steps after it were written for settings that are not in force.
//
// The runner never waits. The program's event loop drives it with TimerFired() at the time
// NextWakeTime() names and with CommandDone() for each command line it was asked to execute.
//
// Thread safety: one thread only, the one that runs the event loop (the user-interface thread).
// The host's functions are called on it, from inside the runner's members; they may call the
// runner's members again (a command result or a stop request from inside Execute is taken in
// order).
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "campaign/campaign_reader.h"
#include "campaign/campaign_report.h"
#include "platform/clock.h"

namespace mirel::campaign {

// Milliseconds (0 or more) as seconds with the decimals they need, as the protocol lines give
// dwells and durations: 60000 "60", 12500 "12.5".
std::string Seconds(int64_t ms);

struct CommandResult {
  bool ok = true;
  int code = 0;        // failed: the remote command language's error number, e.g. -200
  std::string text{};  // failed: its text
};

// What the runner needs of the program.
class CampaignHost {
 public:
  virtual ~CampaignHost() = default;
  // Runs one program-message line as a remote command would. The result comes back through
  // CampaignRunner::CommandDone, from inside this call or later from the event loop.
  virtual void Execute(const std::string& line) = 0;
  // Writes one of the runner's lines to the protocol.
  virtual void WriteProtocol(const std::string& text) = 0;
  // The protocol lines written since the last call, oldest first, the runner's own included.
  virtual std::vector<std::string> TakeProtocolLines() = 0;
  // The state, the current step or Applying() changed: a time to refresh the progress, to set the
  // timer anew from NextWakeTime() (which changes only with these), to let the operator's held
  // actions go once a step is applied, and, in a final state, to write the report.
  virtual void Changed() = 0;
};

struct Progress {
  CampaignState state = CampaignState::kIdle;
  size_t step = 0;  // the current or last step, from 1; 0 before the first
  size_t total = 0;
  int64_t leftMs = 0;  // of the schedule, pauses to come aside
};

class CampaignRunner {
 public:
  CampaignRunner(Clock& clock, CampaignHost& host, WallClock wallClock = SystemWallTime);

  // Takes a checked campaign in place of the one loaded; false while a run is under way or when
  // it has no step.
  bool Load(Campaign campaign);
  // Starts the loaded campaign from its first step; false unless one is loaded and not running.
  bool Start();
  // False where the request does not apply: pause outside a run or while paused, continue when
  // not paused (or when no pause was requested), stop outside a run.
  bool Pause();
  bool Continue();
  bool Stop();

  // The event loop's timer; early or spurious calls do no harm.
  void TimerFired();
  // The result of the command line last passed to Execute.
  void CommandDone(const CommandResult& result);
  // A change the operator made during the run (text as the protocol names it): written to the
  // protocol and into the current step's record. False outside a run.
  bool RecordOperatorChange(std::string_view text);

  // The tick of the runner's clock at which TimerFired is due; nothing while no timer is needed
  // (no run, paused, or waiting for a command's result).
  std::optional<uint32_t> NextWakeTime() const;
  // True while a step's command lines are being applied: the program holds the operator's own
  // changes until they are done.
  bool Applying() const;
  Progress CurrentProgress() const;
  CampaignState State() const { return state_; }
  // The current or last run.
  const CampaignReport& Report() const { return report_; }

 private:
  bool Running() const {
    return state_ == CampaignState::kRunning || state_ == CampaignState::kPaused;
  }
  const Step& CurrentStep() const { return campaign_.steps[stepIndex_]; }
  StepRecord& CurrentRecord() { return report_.steps.back(); }
  // Campaign time: milliseconds since the start less the time paused.
  int64_t CampaignTime(int64_t elapsedMs) const;
  int64_t DueEnd() const { return dueStart_ + CurrentStep().dwellMs; }
  // Of the current step's dwell, at the last Sync.
  int64_t DwellLeft() const;
  void Sync();
  // Takes every transition that is due now. A call from inside a host's function returns at once;
  // the outer loop takes what it asked for.
  void Advance();
  // Takes one transition that is due; false when none is. After one the state is looked at anew,
  // since the host may have started another run from inside it.
  bool TakeTransition();
  void StartStep(size_t index);
  void StepApplied();
  void Fail(const CommandResult& result);
  // Ends the current step's record: its end time and the protocol lines written during it.
  void CloseStep();
  void Finish(CampaignState state, const std::string& line);
  // "3 из 20": the current step of the total.
  std::string StepOfTotal() const;

  Clock& clock_;
  CampaignHost& host_;
  WallClock wallClock_;
  Campaign campaign_;
  int64_t durationMs_ = 0;
  CampaignState state_ = CampaignState::kIdle;
  CampaignReport report_;

  size_t stepIndex_ = 0;
  int64_t dueStart_ = 0;     // campaign time the current step was due
  size_t commandIndex_ = 0;  // next command line of the step to execute
  bool commandInFlight_ = false;
  std::optional<CommandResult> result_;  // of the command in flight, not yet taken
  bool applied_ = false;                 // the current step's commands are all done
  bool pauseRequested_ = false;
  bool stopRequested_ = false;
  bool advancing_ = false;

  uint32_t lastTicks_ = 0;   // clock reading at the last Sync
  int64_t elapsedMs_ = 0;    // since the start, at the last Sync
  int64_t pausedMs_ = 0;     // paused time of the pauses that ended
  int64_t pausedSince_ = 0;  // elapsed time the current pause began
  size_t lateSteps_ = 0;
};

}  // namespace mirel::campaign
