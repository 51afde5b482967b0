// Control mode: connecting the test instrument to test points and back to the operating mode, the
// direct relay control, and the marks on the block diagram.
#include <string>

#include "actions/actions.h"
#include "commands/digit_code.h"
#include "dialogs/warning_dialog.h"
#include "mainwindow/control_points.h"
#include "mainwindow/operating_modes.h"
#include "mainwindow/tform1.h"
#include "settings/phst_settings.h"
#include "settings/rest_settings.h"

namespace mirel {
namespace {

constexpr float kTestLine_km = 0;
constexpr float kTestOutAttenuation_dB = 60;
constexpr float kTestFeed_V = 15;
// The one-digit number of a subscriber who has none while the equipment is tested.
constexpr char kTestNumber = '1';

constexpr char kWarningTitle[] = "ВНИМАНИЕ !";
// The lines of the warning end in LF CR.
constexpr char kWarningBody[] =
    "Включён контрольный режим.\n\rК отмеченным точкам должен быть подключён Orbex Krato:\n\r"
    "канал коммутатора - ";
constexpr char kSwitchedReportEnd[] = ".";
constexpr char kRestoredReportEnd[] = ". Восстановление штатного режима работы";
constexpr char kDirectReportEnd[] = ". Прямое управление реле";

// The channel's У1 label on the panel of mode, and that panel; LL4, whose panel has none, uses
// VF4's.
struct RestLabel {
  Panel& panel;
  Label& label;
};
RestLabel RestLabelOf(MainForm& form, OperatingMode mode, int channel) {
  const OperatingMode labelled =
      LabelsOf(mode).rest[channel] != nullptr ? mode : OperatingMode::VF4;
  Panel& panel = form.ModePanel(labelled);
  return {panel, *panel.FindLabel(LabelsOf(labelled).rest[channel])};
}

Label& FeedLabel(MainForm& form, int channel) {
  return *form.FindLabel(LabelsOf(OperatingMode::PSTN).feed[channel]);
}

void Highlight(Control& control, Rgb color, bool bold) {
  if (control.Kind() != ElementKind::Label) return;
  auto& label = static_cast<Label&>(control);
  label.SetColor(color);
  label.SetBold(bold);
}

// The check mark on the item and on each submenu above it.
void CheckWithParents(MenuItem& item) {
  for (MenuItem* marked = &item;
       marked->Parent() != nullptr && marked->Parent()->Parent() != nullptr;
       marked = marked->Parent()) {
    marked->SetChecked(true);
  }
}

// The steps of one point item that depend on its row.
class PointConnection {
 public:
  PointConnection(TForm1& window, const ControlPoint& point)
      : window_(window), context_(window.Context()), point_(point), control_(window.ControlState) {}

  // The connection in force may pass into this one without a restore: it is on the same side
  // where the side matters, and it saved every setting this one changes.
  bool Continues() const {
    const bool ownSide =
        point_.group == PointGroup::kChannelA || point_.group == PointGroup::kChannelB;
    if (ownSide && control_.Side != point_.Side()) return false;
    for (int channel = 0; channel < 2; ++channel) {
      const TemporarySettings changed = point_.temporary[channel];
      if (((changed & kLineOff) != 0 && !control_.LineSaved[channel]) ||
          ((changed & kOutAttenuation60) != 0 && !control_.OutAttSaved[channel]) ||
          ((changed & kFeed15) != 0 && !control_.DcSaved[channel])) {
        return false;
      }
    }
    return true;
  }

  // The operating mode's relay codes and the values of the settings this connection changes.
  void Save() {
    for (int channel = 0; channel < 2; ++channel) {
      const ChannelSettings& current = context_.Current(channel);
      control_.SavedRelayCode[channel] = current.RelayCode;
      const TemporarySettings changed = point_.temporary[channel];
      if ((changed & kLineOff) != 0) {
        control_.LineSaved[channel] = true;
        control_.SavedLine_km[channel] = current.Line_km;
      }
      if ((changed & kOutAttenuation60) != 0) {
        control_.OutAttSaved[channel] = true;
        control_.SavedOutAttValue_dB[channel] = current.OutAttValue_dB;
      }
      if ((changed & kFeed15) != 0) {
        control_.DcSaved[channel] = true;
        control_.SavedDC_V[channel] = current.DC_V;
      }
    }
  }

  // Channel A's temporary settings, then B's, then the number of the subscriber who has none.
  ApplyResult ApplyTemporarySettings() {
    ApplyResult applied = ApplyResult::Done();
    for (int channel = 0; channel < 2; ++channel) {
      const TemporarySettings changed = point_.temporary[channel];
      if ((changed & (kLineOff | kOutAttenuation60)) != 0) {
        Work() = context_.records.Snapshot(channel);
        if ((changed & kLineOff) != 0) Work().Line_km = kTestLine_km;
        if ((changed & kOutAttenuation60) != 0) Work().OutAttValue_dB = kTestOutAttenuation_dB;
        const RestLabel rest = RestLabelOf(window_.Form, window_.OperatingMode, channel);
        applied += ApplyRestSettings(context_, rest.panel, rest.label, channel);
      }
      if ((changed & kFeed15) != 0) {
        Work() = context_.records.Snapshot(channel);
        Work().DC_V = kTestFeed_V;
        applied += ApplyRingAndFeed(context_, FeedLabel(window_.Form, channel), channel);
        applied += ResetStationIdle(context_, channel);
      }
    }
    const int subscriber = point_.numberFor;
    if (subscriber < 0 || context_.records.Snapshot(subscriber).PhoneNumberLength != 0) {
      return applied;
    }
    control_.NumberAssigned[subscriber] = true;
    Work() = context_.records.Snapshot(subscriber);
    Work().PhoneNumberLength = 1;
    Work().PhoneNumber[0] = DigitCode(kTestNumber);
    applied += ApplyPhoneNumber(context_, subscriber);
    return applied;
  }

  // The point's channel first; the first report names the instrument's mode, and so does the
  // second of a cross connection. Ends at the first failed command.
  ApplyResult SendRelays() {
    const std::string named = ". " + std::string(point_.reportLead) + std::string(point_.report);
    const int first = point_.FirstChannel();
    const int second = 1 - first;
    ApplyResult sent = Send(first, named);
    if (!sent.Ok()) return sent;
    return Send(second, point_.group == PointGroup::kCross ? named : kSwitchedReportEnd);
  }

 private:
  ChannelSettings& Work() { return context_.Work(); }

  ApplyResult Send(int channel, const std::string& reportEnd) {
    const int16_t code = point_.codes[channel].For(context_.Current(channel).RelayCode);
    return SendRelayCode(context_, code, channel, reportEnd);
  }

  TForm1& window_;
  SettingsContext context_;
  const ControlPoint& point_;
  ControlState& control_;
};

// The settings of channel that a connection changed, back to their saved values; each flag is
// cleared as its setting is restored.
ApplyResult RestoreSavedSettings(TForm1& window, SettingsContext& context, int channel) {
  ControlState& control = window.ControlState;
  ChannelSettings& work = context.Work();
  ApplyResult applied = ApplyResult::Done();
  if (control.OutAttSaved[channel] || control.LineSaved[channel]) {
    work = context.records.Snapshot(channel);
    if (control.OutAttSaved[channel]) work.OutAttValue_dB = control.SavedOutAttValue_dB[channel];
    if (control.LineSaved[channel]) work.Line_km = control.SavedLine_km[channel];
    control.OutAttSaved[channel] = control.LineSaved[channel] = false;
    const RestLabel rest = RestLabelOf(window.Form, window.OperatingMode, channel);
    applied += ApplyRestSettings(context, rest.panel, rest.label, channel);
  }
  if (control.DcSaved[channel]) {
    control.DcSaved[channel] = false;
    work = context.records.Snapshot(channel);
    work.DC_V = control.SavedDC_V[channel];
    applied += ApplyRingAndFeed(context, FeedLabel(window.Form, channel), channel);
    if (context.commands.SetStationState(kStationIdle, channel) == 0) {
      applied += context.Alarm("АВАРИЯ! Неудачная попытка переустанова состояния ТфОП");
    }
  }
  if (control.NumberAssigned[channel]) {
    control.NumberAssigned[channel] = false;
    work = context.records.Snapshot(channel);
    work.PhoneNumberLength = 0;
    applied += ApplyPhoneNumber(context, channel);
  }
  return applied;
}

}  // namespace

const ControlPoint* Actions::ConnectedPoint() const {
  const ControlState& control = window_.ControlState;
  return control.Active ? control.Point : nullptr;
}

bool Actions::DirectControlInForce() const {
  const ControlState& control = window_.ControlState;
  return control.Active && control.DirectControl;
}

ActionResult Actions::ConnectTestPoint(const ControlPoint& point) {
  ControlState& control = window_.ControlState;
  if (!point.AllowedIn(window_.OperatingMode)) return ActionResult::Refused(kControlModeWarning);
  PointConnection connection(window_, point);
  ActionResult result = ActionResult::Done();
  if (control.Active && connection.Continues()) {
    // The settings saved for the first connection of the chain stay the ones to restore.
    UnmarkControlPoints();
  } else {
    // A restore that failed leaves the connection in force and its saved state as they are.
    result = ControlOff();
    if (control.Active) return result;
    connection.Save();
  }
  changed_ = true;
  control.Side = point.Side();
  ApplyResult applied = connection.ApplyTemporarySettings();
  const ApplyResult relays = connection.SendRelays();
  applied += relays;
  result += ActionResult::Of(applied);
  if (!relays.Ok()) {
    // Control mode stays on without marks, so that "Режим контроля выключен" restores what was
    // saved and the operating modes stay locked until then.
    control.Active = true;
    return Sent(result);
  }
  control.MarkBlue = point.blue;
  control.MarkRed = point.red;
  MarkControlPoints(" " + std::to_string(point.switchChannel));
  control.Point = &point;
  CheckWithParents(*window_.Form.FindMenuItem(point.item));
  return Sent(result);
}

ActionResult Actions::ControlOff() {
  ControlState& control = window_.ControlState;
  if (!control.Active) return ActionResult::Done();
  changed_ = true;
  SettingsContext context = window_.Context();
  ApplyResult applied = ApplyResult::Done();
  for (int channel = 0; channel < 2; ++channel) {
    applied += RestoreSavedSettings(window_, context, channel);
    const ApplyResult relays =
        SendRelayCode(context, control.SavedRelayCode[channel], channel, kRestoredReportEnd);
    applied += relays;
    if (!relays.Ok()) return Sent(ActionResult::Of(applied));
  }
  UnmarkControlPoints();
  window_.Form.FindMenuItem("Krato2")->SetChecked(true);
  return Sent(ActionResult::Of(applied));
}

ActionResult Actions::ControlRelaysDirectly(int16_t codeA, int16_t codeB) {
  ControlState& control = window_.ControlState;
  ActionResult result = ControlOff();
  if (control.Active) return result;
  const int16_t codes[2] = {codeA, codeB};
  for (int channel = 0; channel < 2; ++channel) {
    control.SavedRelayCode[channel] = codes[channel];
    if (codes[channel] != window_.Records.CurrentSettings[channel].RelayCode) control.Active = true;
  }
  if (control.Active) result += SendDirectRelayCodes();
  return result;
}

ActionResult Actions::SendDirectRelayCodes() {
  changed_ = true;
  SettingsContext context = window_.Context();
  ControlState& control = window_.ControlState;
  // The codes in force are the ones to restore, also when a command fails: the record then holds
  // the code that was meant to go out, and a channel after the failed one was not switched.
  int16_t requested[2];
  for (int channel = 0; channel < 2; ++channel) {
    requested[channel] = control.SavedRelayCode[channel];
    control.SavedRelayCode[channel] = window_.Records.CurrentSettings[channel].RelayCode;
  }
  control.Side = 0;
  for (int channel = 0; channel < 2; ++channel) {
    if (requested[channel] == control.SavedRelayCode[channel]) continue;
    const ApplyResult sent = SendRelayCode(context, requested[channel], channel, kDirectReportEnd);
    if (!sent.Ok()) return Sent(ActionResult::Of(sent));
    control.Side = static_cast<int16_t>(control.Side + channel + 1);
  }
  if (control.Side == 0) return ActionResult::Done();
  control.MarkBlue = kNoPoint;
  control.MarkRed = kNoPoint;
  --control.Side;  // A only gives 0, B only 1, both 2
  MarkControlPoints(" ?");
  control.DirectControl = true;
  window_.Form.FindMenuItem("Man")->SetChecked(true);
  return Sent(ActionResult::Done());
}

void Actions::MarkControlPoints(const std::string& channelText) {
  ControlState& control = window_.ControlState;
  control.Active = true;
  const Panel& panel = window_.Form.CurrentPanel();
  const bool blueToFind = control.MarkBlue != kNoPoint;
  int marked = 0;
  for (int i = 0; i < panel.ChildCount(); ++i) {
    Control& child = panel.Child(i);
    if (child.Caption() == control.MarkBlue) {
      Highlight(child, kBlue, true);
      if (++marked == 2) break;
    } else if (child.Caption() == control.MarkRed) {
      Highlight(child, kRed, true);
      if (!blueToFind || ++marked == 2) break;
    }
  }
  window_.Form.WarningTitle(window_.OperatingMode).SetText(kWarningTitle);
  window_.Form.WarningBody(window_.OperatingMode).SetText(kWarningBody + channelText);
}

void Actions::UnmarkControlPoints() {
  ControlState& control = window_.ControlState;
  control.Active = false;
  control.Point = nullptr;
  control.DirectControl = false;
  const Panel& panel = window_.Form.CurrentPanel();
  const bool blueToFind = control.MarkBlue != kNoPoint;
  int unmarked = 0;
  for (int i = 0; i < panel.ChildCount(); ++i) {
    Control& child = panel.Child(i);
    if (child.Caption() != control.MarkBlue && child.Caption() != control.MarkRed) continue;
    Highlight(child, kBlack, false);
    if (!blueToFind || ++unmarked == 2) break;
  }
  window_.Form.WarningTitle(window_.OperatingMode).SetText("");
  window_.Form.WarningBody(window_.OperatingMode).SetText("");
}

}  // namespace mirel
