#include "remote/program_commands.h"

#include <algorithm>
#include <string>

#include "link/module_info.h"
#include "remote/common_commands.h"

namespace mirel::remote {
namespace {

// The channel index of a CHANnel<1-2> suffix.
int ChannelOf(const RemoteCall& call) { return call.Suffix() - 1; }

// Protocol lines as string response data; a line end inside a line would end the response.
std::string ProtocolResponse(const std::vector<std::string>& lines, size_t count) {
  std::string response;
  for (size_t i = lines.size() - std::min(count, lines.size()); i < lines.size(); ++i) {
    std::string line = lines[i];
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

}  // namespace

std::vector<CommandRow> ProgramCommandRows(TForm1& window) {
  std::vector<CommandRow> rows = CommonCommandRows(window.Link.ModuleInfo[0]);
  const std::vector<CommandRow> program = {
      {"PROTocol:LAST?",
       {IntegerParameter(1, kMaxProtocolLines)},
       [&window](RemoteCall& call) {
         call.Respond(
             ProtocolResponse(window.Protocol().Lines(), static_cast<size_t>(call.Integer(0))));
       }},
      {"CHANnel<1-2>:MODule?",
       {},
       [&window](RemoteCall& call) {
         const int channel = ChannelOf(call);
         call.Respond(ModuleResponse(window.Link.IsModulePresent(channel) != 0,
                                     DecodeModuleInfo(window.Link.ModuleInfo[channel])));
       }},
  };
  rows.insert(rows.end(), program.begin(), program.end());
  return rows;
}

}  // namespace mirel::remote
