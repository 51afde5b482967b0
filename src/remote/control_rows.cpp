/*
 * Maps the control-mode commands to calls on Actions, and writes the connection in force back as
 * command text. The rows hand each action's result to Report, while the query and the program text
 * both read the current state from Actions, testing for a connected point before direct control.
 * Headers are shared constants, so the text written out follows the patterns the rows accept.
 */
#include "remote/control_rows.h"

#include <string>

#include "mainwindow/control_points.h"
#include "remote/action_results.h"

namespace mirel::remote {
namespace {

// The largest relay code the direct relay control's dialog takes.
constexpr int64_t kLargestRelayCode = 255;

constexpr const char* kPointHeader = "CONTrol:POINt";
constexpr const char* kOffHeader = "CONTrol:OFF";
constexpr const char* kDirectHeader = "RELay:DIRect";

// The names keep the order of ControlPoints(), because the choice index of a checked parameter is
// used to index that same list.
std::vector<std::string> PointNames() {
  std::vector<std::string> names;
  for (const ControlPoint& point : ControlPoints()) names.emplace_back(point.item);
  return names;
}

std::string UpperCase(std::string_view text) {
  std::string upper(text);
  // Changes ASCII letters only and ignores the locale; digits and other bytes pass through.
  for (char& c : upper) c = c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
  return upper;
}

std::string ConnectionInForce(const Actions& actions) {
  if (const ControlPoint* point = actions.ConnectedPoint()) return UpperCase(point->item);
  return actions.DirectControlInForce() ? "MAN" : "OFF";
}

}  // namespace

std::string ControlOffUnit() { return ShortHeader(kOffHeader); }

std::string ConnectionProgram(const Actions& actions) {
  // The leading ';' lets the unit follow another on one line, and the ':' from ShortHeader starts
  // it at the root, so the path of the unit before does not matter.
  if (const ControlPoint* point = actions.ConnectedPoint())
    return ";" + ShortHeader(kPointHeader) + " " + UpperCase(point->item);
  if (!actions.DirectControlInForce()) return "";
  return ";" + ShortHeader(kDirectHeader) + " " +
         std::to_string(actions.SettingsInForce(0).RelayCode) + "," +
         std::to_string(actions.SettingsInForce(1).RelayCode);
}

std::vector<CommandRow> ControlRows(Actions& actions) {
  return {
      {kPointHeader,
       {ChoiceParameter(PointNames())},
       [&actions](RemoteCall& call) {
         Report(call, actions.ConnectTestPoint(ControlPoints()[call.Choice(0)]));
       }},
      {std::string(kPointHeader) + "?",
       {},
       [&actions](RemoteCall& call) { call.Respond(ConnectionInForce(actions)); }},
      {kOffHeader, {}, [&actions](RemoteCall& call) { Report(call, actions.ControlOff()); }},
      {kDirectHeader,
       {IntegerParameter(0, kLargestRelayCode), IntegerParameter(0, kLargestRelayCode)},
       [&actions](RemoteCall& call) {
         // Both codes were checked against 0 to 255, so they fit int16_t.
         Report(call, actions.ControlRelaysDirectly(static_cast<int16_t>(call.Integer(0)),
                                                    static_cast<int16_t>(call.Integer(1))));
       }},
  };
}

}  // namespace mirel::remote
