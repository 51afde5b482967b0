#include "remote/campaign_rows.h"

#include <cctype>
#include <optional>
#include <string>

#include "remote/file_name_rules.h"
#include "remote/remote_server.h"

namespace mirel::remote {
namespace {

using campaign::CampaignState;

constexpr std::string_view kCampaignHeader = "CAMPaign:";
constexpr const char* kCampaignExtension = ".txt";

std::string UpperCase(std::string_view text) {
  std::string upper(text);
  for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return upper;
}

// A plain name of a regular file of the working folder, read once without following a link,
// which would let it lead out of the folder (file_name_rules.h).
void Load(TForm1& window, ProgramCampaign& campaign, RemoteCall& call) {
  const std::string& name = call.Text(0);
  if (!IsPlainFileName(name, kCampaignExtension)) {
    return call.Fail(ScpiError::kIllegalParameterValue,
                     "parameter 1: a plain file name of the working folder ending in .txt");
  }
  if (campaign.UnderWay())
    return call.Fail(ScpiError::kSettingsConflict, "a campaign run is under way");
  OpenedFile opened;
  const std::optional<std::string> bytes = ReadRegularFile(name, Links::kRefuse, opened);
  std::string detail;
  const ScpiError refused = FileFaultError(name, opened.Fault(), opened.Problem(), detail);
  if (refused != ScpiError::kNoError) return call.Fail(refused, detail);
  window.Protocol().WriteProtocol(std::string(kRemoteProtocolTag) + "клиент " + call.Client() +
                                  " загружает сценарий из файла " + name);
  const ProgramCampaign::Loaded loaded = campaign.Load(name, *bytes);
  if (loaded.result == ProgramCampaign::LoadResult::kRefused) {
    detail = loaded.errors.front().Text();
    if (loaded.errors.size() > 1)
      detail += " (errors: " + std::to_string(loaded.errors.size()) + ")";
    call.Fail(ScpiError::kIllegalParameterValue, detail);
  }
}

// Runs one of the runner's requests; when it does not apply now, -221 with refusal's reason.
CommandRow RequestRow(const char* header, ProgramCampaign& campaign,
                      bool (campaign::CampaignRunner::*request)(),
                      std::string (*refusal)(CampaignState state)) {
  return {header, {}, [&campaign, request, refusal](RemoteCall& call) {
            campaign::CampaignRunner& runner = campaign.Runner();
            if (!(runner.*request)())
              call.Fail(ScpiError::kSettingsConflict, refusal(runner.State()));
          }};
}

bool UnderWay(CampaignState state) {
  return state == CampaignState::kRunning || state == CampaignState::kPaused;
}

std::string RunRefusal(CampaignState state) {
  return state == CampaignState::kIdle ? "no campaign is loaded" : "a campaign run is under way";
}

std::string PauseRefusal(CampaignState state) {
  return state == CampaignState::kRunning ? "a pause or a stop is asked for already"
                                          : "no campaign runs";
}

std::string ContinueRefusal(CampaignState) { return "no campaign is paused"; }

std::string StopRefusal(CampaignState state) {
  return UnderWay(state) ? "a stop is asked for already" : "no campaign run is under way";
}

}  // namespace

std::vector<CommandRow> CampaignRows(TForm1& window, ProgramCampaign& campaign) {
  using Runner = campaign::CampaignRunner;
  return {
      {"CAMPaign:LOAD",
       {StringParameter()},
       [&window, &campaign](RemoteCall& call) { Load(window, campaign, call); }},
      RequestRow("CAMPaign:RUN", campaign, &Runner::Start, RunRefusal),
      RequestRow("CAMPaign:PAUSe", campaign, &Runner::Pause, PauseRefusal),
      RequestRow("CAMPaign:CONTinue", campaign, &Runner::Continue, ContinueRefusal),
      RequestRow("CAMPaign:STOP", campaign, &Runner::Stop, StopRefusal),
      {"CAMPaign:STATe?",
       {},
       [&campaign](RemoteCall& call) {
         const campaign::Progress progress = campaign.Runner().CurrentProgress();
         call.Respond(std::to_string(progress.step) + "," + std::to_string(progress.total) + "," +
                      UpperCase(campaign::StateName(progress.state)));
       }},
      {"CAMPaign:REPort?",
       {},
       [&campaign](RemoteCall& call) {
         const std::optional<campaign::ReportFiles>& files = campaign.LastReport();
         call.Respond(QuotedString(files ? files->csv : "") + "," +
                      QuotedString(files ? files->json : ""));
       }},
  };
}

bool IsCampaignRow(const CommandRow& row) { return row.header.starts_with(kCampaignHeader); }

}  // namespace mirel::remote
