// The program's campaign: one runner for the desk's menu " &Сценарий ", the CAMPaign remote
// commands and the command line, driven by the user-interface thread's event loop.
//
// - Each command line of a step runs in a remote session of its own (client kClient) on the
//   program's command table, as a posted call, so that the event loop runs between the lines. A
//   line runs only when mayRunCommand lets it (no modal window of the operator open, no
//   operation waiting); until then it is tried again every kRetryMs.
// - The campaign's lines are checked whole before it is loaded, by the same table: the header
//   found, the parameters accepted, nothing run; CAMPaign commands are refused inside one.
// - While a step applies (Applying), the operator's menu items and block buttons are held
//   (TForm1::holdClicks) and run once it is applied; the remote server holds the clients' acting
//   lines by the same test. A change that an action makes meanwhile, not by the campaign's own
//   lines, is written to the protocol and into the step's record (Actions::onChange).
// - The OPERation condition bit 8 (DeviceCondition::kCampaignRunning) holds from the start of a
//   run to its end, paused or not; it falls after the report of the run was written.
// - Every run's end writes its report beside the campaign file (campaign/campaign_report.h) and
//   a protocol line that names the files, or an alarm line when they cannot be written.
// - The desk: the campaign menu's items are enabled as the state allows, and the port strip shows
//   the file, the step, a bar of the time gone and the time left.
// - The program's shut-down ends a run under way first: stopped in a dwell or a pause; with a
//   command line still to run or running, failed ("the program is closing"); its report is
//   written.
//
// Thread safety: user-interface thread only, like the window.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "campaign/campaign_reader.h"
#include "campaign/campaign_report.h"
#include "campaign/campaign_runner.h"
#include "forms/form_element.h"
#include "mainwindow/exit_codes.h"
#include "mainwindow/tform1.h"
#include "platform/ui_timer.h"
#include "remote/command_table.h"
#include "remote/device_status.h"
#include "remote/scpi_session.h"

namespace mirel::remote {

struct CampaignServices {
  TForm1& window;
  DeviceStatus& device;
  UiTimer& timer;
  // Asked before each command line: may it run now? Empty: always.
  std::function<bool()> mayRunCommand = {};
};

// The campaign's part of the port strip.
struct CampaignStrip {
  std::string step{};             // the file and where the run is: "noise.txt: шаг 3 из 20"
  std::optional<int> progress{};  // the bar, 0 to ProgressBar::kMaximum; nothing: hidden
  std::string left{};             // "осталось 0:12:40"
  Rgb color = kBlack;             // red for a failed run
};

// What the strip shows for progress of the campaign file (durationMs long).
CampaignStrip CampaignStripOf(const campaign::Progress& progress, const std::string& file,
                              int64_t durationMs);

// The exit code of a run to its end that ended in state, with its report written or not.
ExitCode CampaignExitCode(campaign::CampaignState state, bool reportWritten);

class ProgramCampaign final : private campaign::CampaignHost {
 public:
  static constexpr uint32_t kRetryMs = 20;
  // The client the campaign's lines run as, in the rows' protocol lines.
  static constexpr const char* kClient = "сценарий";

  explicit ProgramCampaign(CampaignServices services);
  ~ProgramCampaign() override;
  ProgramCampaign(const ProgramCampaign&) = delete;
  ProgramCampaign& operator=(const ProgramCampaign&) = delete;

  enum class LoadResult {
    kLoaded,
    kRunning,  // a run is under way; nothing was read
    kRefused,  // the errors say why; the campaign loaded before stays
  };
  struct Loaded {
    LoadResult result = LoadResult::kLoaded;
    std::vector<campaign::CampaignError> errors{};
  };
  // Reads the campaign file name of the working folder (a plain name; a link is followed) and
  // takes it in place of the one loaded; the protocol records either outcome.
  Loaded Load(const std::string& name);
  // The same for the content of the file name, read already.
  Loaded Load(const std::string& name, std::string_view bytes);
  // Checks one command line as the reader asks: the reason it is refused, or nothing.
  std::optional<std::string> Check(std::string_view line) const;

  campaign::CampaignRunner& Runner() { return runner_; }
  // A run is under way: running or paused.
  bool UnderWay() const;
  bool Applying() const { return runner_.Applying(); }
  // The file of the campaign loaded; empty before the first.
  const std::string& FileName() const { return fileName_; }
  // The report files of the last run that ended; nothing before, or when they were not written.
  const std::optional<campaign::ReportFiles>& LastReport() const { return report_; }

  // --campaign FILE on the desk: loads and starts the file; a refused file is shown to the
  // operator, and the program stays up either way.
  void StartFromCommandLine(const std::string& file);
  // --campaign FILE without a desk: loads and starts the file, and closes the program once the
  // run has ended and its report was written, with CampaignExitCode; a refused file closes it at
  // once with kExitCampaignRefused. The reasons are the close's.
  void RunToEnd(const std::string& file);
  // A termination signal where a run to its end was asked for: stops the run under way and closes
  // the program once it has stopped (kExitCampaignStopped); a run that has ended already closes it
  // with its own code, and before the run started it closes at once with kExitCampaignStopped.
  void StopAndClose();

 private:
  // CampaignHost.
  void Execute(const std::string& line) override;
  void WriteProtocol(const std::string& text) override;
  std::vector<std::string> TakeProtocolLines() override;
  void Changed() override;

  // Runs the command line waiting to run, when the gate lets it.
  void RunPending();
  // Takes a campaign read from the file name.
  Loaded Take(const std::string& name, campaign::ReadResult read);
  campaign::CommandValidator Validator() const;
  // Sets the timer for the earliest of: the runner's wake time, the retry of a waiting line, the
  // next second of the time left shown.
  void Rearm();
  void TimerFired();
  void RunEnded();
  // Closes the program with the end of a run to its end.
  void CloseWithEnding();
  void WriteRunReport();
  void UpdateDesk();
  void WireDesk();
  void OpenClick();
  // The shut-down's end of a run under way.
  void EndForShutDown();
  // Shows the refused file's errors to the operator.
  void ShowRefusal(const std::string& file, const std::vector<campaign::CampaignError>& errors);

  CampaignServices services_;
  CommandTable table_;
  ScpiSession session_;
  campaign::CampaignRunner runner_;
  std::string fileName_;
  int64_t durationMs_ = 0;
  std::optional<std::string> pending_;  // the line to run next
  bool executing_ = false;              // one of the campaign's lines runs
  size_t linesTaken_ = 0;               // of the protocol store
  bool reported_ = true;                // the last run's end was reported
  std::optional<campaign::ReportFiles> report_;
  bool closeAtEnd_ = false;
  struct Ending {
    ExitCode code;
    std::string reason;
  };
  std::optional<Ending> ending_;  // of the run to its end, once it has ended
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);  // posted calls check it
};

}  // namespace mirel::remote
