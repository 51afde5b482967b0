#include "remote/program_commands.h"

#include <algorithm>
#include <mutex>
#include <string>

#include "link/module_info.h"
#include "platform/files.h"
#include "remote/action_results.h"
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

// The protocol line that records what a client does (doing, and what with).
void RecordClient(TForm1& window, const RemoteCall& call, const std::string& doing) {
  window.Protocol().WriteProtocol(std::string(kRemoteProtocolTag) + "клиент " + call.Client() +
                                  " " + doing);
}

// A name that is not a plain configuration file name of the working folder: -224.
bool RefusedConfigurationName(RemoteCall& call, const std::string& name) {
  if (IsPlainFileName(name, kConfigurationExtension)) return false;
  call.Fail(ScpiError::kIllegalParameterValue,
            "parameter 1: a plain file name of the working folder ending in .ini");
  return true;
}

// The result of an action on the configuration file that a client named name (path: the full
// name the action was given). A refused file's text names the file as the client did, never the
// working folder's path.
void ReportOnFile(RemoteCall& call, ActionResult result, const std::string& name,
                  const std::string& path) {
  if (result.kind == ActionResult::Kind::kFileRefused) {
    for (size_t at; (at = result.text.find(path)) != std::string::npos;)
      result.text.replace(at, path.size(), name);
    if (result.text.find(name) == std::string::npos) result.text = name + ": " + result.text;
  }
  Report(call, result);
}

// "Установить все параметры из файла ..." with the file the command names, as the operator's file
// dialog would give it, read once without following a link; a file that fails any check of the
// load is refused whole with that check's message, and nothing is applied.
CommandRow LoadRow(TForm1& window) {
  return {"CONFiguration:LOAD", {StringParameter()}, [&window](RemoteCall& call) {
            const std::string& name = call.Text(0);
            if (RefusedConfigurationName(call, name)) return;
            const std::string path = WorkingFolderPath(name);
            const ConfigurationText file = ReadConfiguration(path, Links::kRefuse);
            std::string detail;
            const ScpiError refused = FileFaultError(name, file.fault, file.problem, detail);
            if (refused != ScpiError::kNoError) return call.Fail(refused, detail);
            RecordClient(window, call, "читает все параметры из файла " + name);
            ReportOnFile(call, window.Actions.LoadConfiguration(file, CheckFailure::kRefusesFile),
                         name, path);
          }};
}

// "Сохранить все параметры в файле ..." into the file the command names, replacing it without
// asking; a name that holds a link or anything but a regular file is refused, and nothing is
// written through a link.
CommandRow SaveRow(TForm1& window) {
  return {
      "CONFiguration:SAVE", {StringParameter()}, [&window](RemoteCall& call) {
        const std::string& name = call.Text(0);
        if (RefusedConfigurationName(call, name)) return;
        const OpenedFile existing = OpenRegularFile(name, FileAccess::kRead, Links::kRefuse);
        if (existing.Fault() == FileFault::kLink || existing.Fault() == FileFault::kNotRegular) {
          std::string detail;
          const ScpiError refused =
              FileFaultError(name, existing.Fault(), existing.Problem(), detail);
          return call.Fail(refused, detail);
        }
        RecordClient(window, call, "записывает все параметры в файл " + name);
        const std::string path = WorkingFolderPath(name);
        ReportOnFile(call, window.Actions.SaveConfiguration(path, Links::kRefuse), name, path);
      }};
}

// *RST: the client's collected settings discarded, control mode off, then the working
// configuration as the start-up read it, loaded whole as a client's load is.
CommandRow ResetRow(TForm1& window) {
  return {"*RST", {}, [&window](RemoteCall& call) {
            call.Collected().DiscardAll();
            const ConfigurationText& startup = window.StartupConfiguration;
            RecordClient(window, call,
                         "возвращает имитатор в исходное состояние (*RST): все параметры из "
                         "файла " +
                             startup.name + ", прочитанного при запуске");
            ActionResult result = window.Actions.ControlOff();
            if (result.IsDone())
              result = window.Actions.LoadConfiguration(startup, CheckFailure::kRefusesFile);
            ReportOnFile(call, result, startup.name, startup.name);
          }};
}

// *LRN?: the program message that brings back the settings in force: control mode off, the mode,
// every setting of the blocks of the mode's panel with their APPLy, and the connection of control
// mode in force.
std::string LearnProgram(const TForm1& window) {
  return ControlOffUnit() + ";" + ShortHeader("MODE") + " " +
         OperatingModeName(window.OperatingMode) + SettingsProgram(window.Actions) +
         ConnectionProgram(window.Actions);
}

}  // namespace

std::vector<CommandRow> ProgramCommandRows(TForm1& window) {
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
  rows.push_back(LoadRow(window));
  rows.push_back(SaveRow(window));
  rows.push_back(ResetRow(window));
  rows.push_back(
      {"*LRN?", {}, [&window](RemoteCall& call) { call.Respond(LearnProgram(window)); }});
  for (const std::vector<CommandRow>& more :
       {SettingRows(window.Actions), ControlRows(window.Actions)})
    rows.insert(rows.end(), more.begin(), more.end());
  return rows;
}

}  // namespace mirel::remote
