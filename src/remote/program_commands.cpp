#include "remote/program_commands.h"

#include <algorithm>
#include <mutex>
#include <stdexcept>
#include <string>

#include "link/module_info.h"
#include "platform/files.h"
#include "remote/common_commands.h"
#include "remote/control_rows.h"
#include "remote/file_name_rules.h"
#include "remote/operator_actions.h"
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

void ClickMenuItem(TForm1& window, const char* name) {
  const MenuItem* item = window.Form.FindMenuItem(name);
  if (item == nullptr) throw std::logic_error(std::string("no menu item ") + name);
  item->Click();
}

// The configuration files a client names: plain names of the working folder.
constexpr const char* kConfigurationExtension = ".ini";

// A configuration menu item run with the file the command names in place of its file dialog,
// after the protocol line that records the client (doing: what it does with the file).
CommandRow ConfigurationFileRow(RemoteDesk desk, const char* header, const char* menuItem,
                                const char* doing, bool mustExist) {
  return {header, {StringParameter()}, [=](RemoteCall& call) {
            const std::string& name = call.Text(0);
            if (!IsPlainFileName(name, kConfigurationExtension)) {
              return call.Fail(ScpiError::kIllegalParameterValue,
                               "parameter 1: a plain file name of the working folder ending in "
                               ".ini");
            }
            if (mustExist && !FileExists(name))
              return call.Fail(ScpiError::kFileNameNotFound, name);
            desk.window.Protocol().WriteProtocol(std::string(kRemoteProtocolTag) + "клиент " +
                                                 call.Client() + " " + doing + " " + name);
            RunAsOperator(
                desk, call, [&desk, menuItem] { ClickMenuItem(desk.window, menuItem); }, {},
                WorkingFolderPath(name));
          }};
}

}  // namespace

std::vector<CommandRow> ProgramCommandRows(TForm1& window, RemoteOperator& remoteOperator) {
  const RemoteDesk desk{window, remoteOperator};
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
       [desk](RemoteCall& call) {
         const MenuItem& item =
             desk.window.Form.ModeMenuItem(static_cast<OperatingMode>(call.Choice(0)));
         RunAsOperator(desk, call, [&item] { item.Click(); });
       }},
      {"MODE?",
       {},
       [&window](RemoteCall& call) { call.Respond(OperatingModeName(window.OperatingMode)); }},
  };
  rows.insert(rows.end(), program.begin(), program.end());
  rows.push_back(ConfigurationFileRow(desk, "CONFiguration:LOAD", "Read",
                                      "читает все параметры из файла", true));
  rows.push_back(ConfigurationFileRow(desk, "CONFiguration:SAVE", "N4",
                                      "записывает все параметры в файл", false));
  for (const std::vector<CommandRow>& more : {SettingRows(desk), ControlRows(desk)})
    rows.insert(rows.end(), more.begin(), more.end());
  return rows;
}

}  // namespace mirel::remote
