#include "remote/common_commands.h"

#include <string>

#include "link/module_info.h"
#include "program_version.h"

namespace mirel::remote {

std::vector<CommandRow> CommonCommandRows(const ModuleInfoBlock& channelA) {
  return {
      {"*IDN?",
       {},
       [&channelA](RemoteCall& call) {
         call.Respond("Orbex,Mirel," + std::to_string(DecodeModuleInfo(channelA).SerialNumber) +
                      "," + std::string(kProgramVersion));
       }},
      {"*RST",
       {},
       [](RemoteCall& call) {
         call.Fail(ScpiError::kExecutionError,
                   "*RST is not available: a script does not reset the operator's hardware state");
       }},
      {"*CLS", {}, [](RemoteCall& call) { call.Status().Clear(); }},
      {"*ESR?",
       {},
       [](RemoteCall& call) { call.Respond(std::to_string(call.Status().TakeEventStatus())); }},
      {"*OPC", {}, [](RemoteCall& call) { call.Status().SetEvents(kOperationComplete); }},
      {"*OPC?", {}, [](RemoteCall& call) { call.Respond("1"); }},
      {"*WAI", {}, [](RemoteCall&) {}},
      {"SYSTem:ERRor[:NEXT]?",
       {},
       [](RemoteCall& call) { call.Respond(call.Status().NextError()); }},
  };
}

}  // namespace mirel::remote
