#include "remote/control_rows.h"

#include <string>

#include "mainwindow/control_points.h"
#include "platform/number_text.h"

namespace mirel::remote {
namespace {

constexpr const char* kDirectControlItem = "Man";
constexpr const char* kControlOffItem = "Krato2";
// The largest relay code the direct relay control's dialog takes.
constexpr int64_t kLargestRelayCode = 255;

std::vector<std::string> PointNames() {
  std::vector<std::string> names;
  for (const ControlPoint& point : ControlPoints()) names.emplace_back(point.item);
  return names;
}

std::string UpperCase(std::string_view text) {
  std::string upper(text);
  for (char& c : upper) c = c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
  return upper;
}

MenuItem& Item(TForm1& window, std::string_view name) {
  MenuItem* item = window.Form.FindMenuItem(name);
  if (item == nullptr) throw std::logic_error("no menu item " + std::string(name));
  return *item;
}

// The connection in force. A menu keeps the mark of a point that was connected from it before a
// point of the other menu, so the point is the marked item that fits the connection: allowed in
// the mode, on its side, with the connection's marked points.
std::string ConnectionInForce(TForm1& window) {
  const ControlState& control = window.ControlState;
  if (!control.Active) return "OFF";
  if (Item(window, kDirectControlItem).Checked() && control.MarkRed == kNoPoint)
    return UpperCase(kDirectControlItem);
  for (const ControlPoint& point : ControlPoints()) {
    if (Item(window, point.item).Checked() && point.AllowedIn(window.OperatingMode) &&
        point.Side() == control.Side && point.blue == control.MarkBlue &&
        point.red == control.MarkRed) {
      return UpperCase(point.item);
    }
  }
  return "OFF";
}

}  // namespace

std::vector<CommandRow> ControlRows(RemoteDesk desk) {
  return {
      {"CONTrol:POINt",
       {ChoiceParameter(PointNames())},
       [desk](RemoteCall& call) {
         const MenuItem& item = Item(desk.window, ControlPoints()[call.Choice(0)].item);
         RunAsOperator(desk, call, [&item] { item.Click(); });
       }},
      {"CONTrol:POINt?",
       {},
       [desk](RemoteCall& call) { call.Respond(ConnectionInForce(desk.window)); }},
      {"CONTrol:OFF",
       {},
       [desk](RemoteCall& call) {
         const MenuItem& item = Item(desk.window, kControlOffItem);
         RunAsOperator(desk, call, [&item] { item.Click(); });
       }},
      {"RELay:DIRect",
       {IntegerParameter(0, kLargestRelayCode), IntegerParameter(0, kLargestRelayCode)},
       [desk](RemoteCall& call) {
         // Typed in hexadecimal, as the dialog reads its boxes, and confirmed.
         Dialogs& dialogs = *desk.window.Dialogs;
         const MenuItem& item = Item(desk.window, kDirectControlItem);
         RunAsOperator(
             desk, call, [&item] { item.Click(); },
             {AnswerWith(dialogs.CRel,
                         {TypeInto("Edit1", FormatC("%X", static_cast<unsigned>(call.Integer(0)))),
                          TypeInto("Edit2", FormatC("%X", static_cast<unsigned>(call.Integer(1)))),
                          PressButton("OK")}),
              AnswerWith(dialogs.Quest, {PressButton("Да")})});
       }},
  };
}

}  // namespace mirel::remote
