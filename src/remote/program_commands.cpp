#include "remote/program_commands.h"

#include <algorithm>
#include <mutex>
#include <string>

#include "link/module_info.h"
#include "platform/files.h"
#include "remote/action_results.h"
#include "remote/campaign_rows.h"
#include "remote/common_commands.h"
#include "remote/control_rows.h"
#include "remote/file_name_rules.h"
#include "remote/remote_server.h"
#include "remote/setting_rows.h"

namespace mirel::remote {
namespace {

// The channel index of a CHANnel<1-2> suffix.
int ChannelOf(const RemoteCall& call) { return call.Suffix() - 1; }

// Protocol lines as string response data; a line end inside a line would end the response.
std::string ProtocolResponse(const std::vector<std::string_view>& lines) {
  std::string response;
  for (const std::string_view shown : lines) {
    std::string line(shown);
    std::replace(line.begin(), line.end(), '\n', ' ');
    if (!response.empty()) response += ',';
    response += QuotedString(line);
  }
  return response;
}

std::string ModuleResponse(bool present, const ModuleInfoFields& info) {
  std::string response = present ? "1" : "0";
  for (const uint16_t field : {info.HardwareCode, info.SerialNumber, info.FirmwareVersion,
                               info.ModifiedYear, info.ModifiedMonth, info.ModifiedDay,
                               info.CalibratedYear, info.CalibratedMonth, info.CalibratedDay})
    response += "," + std::to_string(field);
  return response;
}

std::vector<std::string> ModeNames() {
  std::vector<std::string> names;
  names.reserve(kOperatingModeCount);
  for (int mode = 0; mode < kOperatingModeCount; ++mode)
    names.push_back(OperatingModeName(static_cast<OperatingMode>(mode)));
  return names;
}

// The configuration files a client names: plain names of the working folder.
constexpr const char* kConfigurationExtension = ".ini";

// The whole configuration's load or save with the file the command names, as the operator's file
// dialog would give it, after the protocol line that records the client (doing: what it does
// with the file). A missing file is refused before anything is recorded.
using FileAction = ActionResult (Actions::*)(const std::string& file);
CommandRow ConfigurationFileRow(TForm1& window, const char* header, FileAction action,
                                const char* doing, bool mustExist) {
  return {header, {StringParameter()}, [&window, action, doing, mustExist](RemoteCall& call) {
            const std::string& name = call.Text(0);
            if (!IsPlainFileName(name, kConfigurationExtension)) {
              return call.Fail(ScpiError::kIllegalParameterValue,
                               "parameter 1: a plain file name of the working folder ending in "
                               ".ini");
            }
            if (mustExist && !FileExists(name))
              return call.Fail(ScpiError::kFileNameNotFound, name);
            window.Protocol().WriteProtocol(std::string(kRemoteProtocolTag) + "клиент " +
                                            call.Client() + " " + doing + " " + name);
            const ActionResult result = (window.Actions.*action)(WorkingFolderPath(name));
            if (result.kind == ActionResult::Kind::kFileMissing)
              return call.Fail(ScpiError::kFileNameNotFound, name);
            Report(call, result);
          }};
}

}  // namespace

std::vector<CommandRow> ProgramCommandRows(TForm1& window, ProgramCampaign& campaign) {
  std::vector<CommandRow> rows = CommonCommandRows(
      window.Link.ModuleInfo[0], [&window] { return ModuleSelfTest(window.Link); });
  const std::vector<CommandRow> program = {
      {"PROTocol:LAST?",
       {IntegerParameter(1, kMaxProtocolLines)},
       [&window](RemoteCall& call) {
         call.Respond(ProtocolResponse(
             window.Protocol().Lines().Last(static_cast<size_t>(call.Integer(0)))));
       }},
      {"CHANnel<1-2>:MODule?",
       {},
       [&window](RemoteCall& call) {
         const int channel = ChannelOf(call);
         call.Respond(ModuleResponse(window.Link.IsModulePresent(channel) != 0,
                                     DecodeModuleInfo(window.Link.ModuleInfo[channel])));
       }},
      {"CHANnel<1-2>:RELay?",
       {},
       [&window](RemoteCall& call) {
         call.Respond(std::to_string(window.Records.CurrentSettings[ChannelOf(call)].RelayCode));
       }},
      {"EXCHange:STATe?",
       {},
       [&window](RemoteCall& call) {
         ChannelRecords& records = window.Records;
         const std::lock_guard guard(records.stationLock);
         call.Respond(std::to_string(records.CurrentSettings[0].StationState) + "," +
                      std::to_string(records.CurrentSettings[1].StationState));
       }},
      {"MODE",
       {ChoiceParameter(ModeNames())},
       [&window](RemoteCall& call) {
         Report(call, window.Actions.EnterMode(static_cast<OperatingMode>(call.Choice(0))));
       }},
      {"MODE?",
       {},
       [&window](RemoteCall& call) { call.Respond(OperatingModeName(window.OperatingMode)); }},
  };
  rows.insert(rows.end(), program.begin(), program.end());
  rows.push_back(ConfigurationFileRow(window, "CONFiguration:LOAD", &Actions::LoadConfiguration,
                                      "читает все параметры из файла", true));
  rows.push_back(ConfigurationFileRow(window, "CONFiguration:SAVE", &Actions::SaveConfiguration,
                                      "записывает все параметры в файл", false));
  for (const std::vector<CommandRow>& more :
       {SettingRows(window.Actions), ControlRows(window.Actions), CampaignRows(window, campaign)})
    rows.insert(rows.end(), more.begin(), more.end());
  return rows;
}

}  // namespace mirel::remote
