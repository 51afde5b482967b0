#include "remote/common_commands.h"

#include <string>
#include <utility>

#include "link/module_info.h"
#include "program_version.h"

namespace mirel::remote {
namespace {

constexpr const char* kScpiVersion = "1999.0";

// A register's value as an answer.
std::string Number(unsigned value) { return std::to_string(value); }

// A mask of a status register and its accessors.
struct RegisterMask {
  const char* node;
  void (EventRegister::*set)(uint16_t);
  uint16_t (EventRegister::*get)() const;
};
constexpr RegisterMask kRegisterMasks[] = {
    {":ENABle", &EventRegister::SetEnable, &EventRegister::Enable},
    {":PTRansition", &EventRegister::SetPositive, &EventRegister::Positive},
    {":NTRansition", &EventRegister::SetNegative, &EventRegister::Negative},
};

// The rows of one SCPI status register under STATus: (OPERation or QUEStionable).
void AddStatusRegister(std::vector<CommandRow>& rows, const std::string& node,
                       EventRegister& (ScpiStatus::*which)(),
                       uint16_t (DeviceStatus::*condition)() const) {
  const std::string header = "STATus:" + node;
  rows.push_back({header + "[:EVENt]?", {}, [which](RemoteCall& call) {
                    call.Respond(Number((call.Status().*which)().Take()));
                  }});
  rows.push_back({header + ":CONDition?", {}, [condition](RemoteCall& call) {
                    call.Respond(Number((call.Device().*condition)()));
                  }});
  for (const RegisterMask& mask : kRegisterMasks) {
    rows.push_back(
        {header + mask.node, {IntegerParameter(0, 65535)}, [which, mask](RemoteCall& call) {
           ((call.Status().*which)().*mask.set)(static_cast<uint16_t>(call.Integer(0)));
         }});
    rows.push_back({header + mask.node + "?", {}, [which, mask](RemoteCall& call) {
                      call.Respond(Number(((call.Status().*which)().*mask.get)()));
                    }});
  }
}

}  // namespace

std::vector<CommandRow> CommonCommandRows(const ModuleInfoBlock& channelA,
                                          std::function<int()> selfTest) {
  std::vector<CommandRow> rows = {
      {"*IDN?",
       {},
       [&channelA](RemoteCall& call) {
         call.Respond("Orbex,Mirel," + std::to_string(DecodeModuleInfo(channelA).SerialNumber) +
                      "," + std::string(kProgramVersion));
       }},
      {"*TST?",
       {},
       [selfTest = std::move(selfTest)](RemoteCall& call) {
         call.Respond(std::to_string(selfTest()));
       }},
      {"*CLS", {}, [](RemoteCall& call) { call.Status().Clear(); }},
      {"*ESR?",
       {},
       [](RemoteCall& call) { call.Respond(Number(call.Status().TakeEventStatus())); }},
      {"*ESE",
       {IntegerParameter(0, 255)},
       [](RemoteCall& call) {
         call.Status().SetEventStatusEnable(static_cast<uint8_t>(call.Integer(0)));
       }},
      {"*ESE?",
       {},
       [](RemoteCall& call) { call.Respond(Number(call.Status().EventStatusEnable())); }},
      {"*STB?",
       {},
       [](RemoteCall& call) {
         call.Respond(Number(call.Status().StatusByte(call.MessageAvailable())));
       }},
      {"*SRE",
       {IntegerParameter(0, 255)},
       [](RemoteCall& call) {
         call.Status().SetServiceRequestEnable(static_cast<uint8_t>(call.Integer(0)));
       }},
      {"*SRE?",
       {},
       [](RemoteCall& call) { call.Respond(Number(call.Status().ServiceRequestEnable())); }},
      {"*OPC", {}, [](RemoteCall& call) { call.Status().SetEvents(kOperationComplete); }},
      {"*OPC?", {}, [](RemoteCall& call) { call.Respond("1"); }},
      {"*WAI", {}, [](RemoteCall&) {}},
      {"SYSTem:ERRor[:NEXT]?",
       {},
       [](RemoteCall& call) { call.Respond(call.Status().NextError()); }},
      {"SYSTem:ERRor:ALL?", {}, [](RemoteCall& call) { call.Respond(call.Status().AllErrors()); }},
      {"SYSTem:ERRor:COUNt?",
       {},
       [](RemoteCall& call) { call.Respond(std::to_string(call.Status().ErrorCount())); }},
      {"SYSTem:VERSion?", {}, [](RemoteCall& call) { call.Respond(kScpiVersion); }},
      {"STATus:PRESet", {}, [](RemoteCall& call) { call.Status().Preset(); }},
  };
  AddStatusRegister(rows, "OPERation", &ScpiStatus::Operation, &DeviceStatus::OperationCondition);
  AddStatusRegister(rows, "QUEStionable", &ScpiStatus::Questionable,
                    &DeviceStatus::QuestionableCondition);
  return rows;
}

int ModuleSelfTest(ModuleLink& link) {
  int code = 0;
  for (int channel = 0; channel < 2; ++channel) {
    SIM* port = link.Port[channel].get();
    const bool answers = link.IsModulePresent(channel) != 0 && port != nullptr && port->GetDSR();
    if (!answers) code |= 1 << channel;
  }
  return code;
}

}  // namespace mirel::remote
