// The operating modes and the four groups of a channel's settings.
#include "actions/actions.h"
#include "dialogs/warning_dialog.h"
#include "mainwindow/operating_modes.h"
#include "mainwindow/settings_differ.h"
#include "mainwindow/tform1.h"
#include "settings/hyb_settings.h"
#include "settings/impairment_settings.h"
#include "settings/phst_settings.h"
#include "settings/rest_settings.h"

namespace mirel {
namespace {

// The refusal of a group whose block the current mode's block diagram lacks for the channel.
ActionResult NoBlock(OperatingMode mode, const char* block, int channel) {
  return ActionResult::Refused("mode " + OperatingModeName(mode) + " has no " + block +
                               " block of channel " + ChannelLetter(channel));
}

int16_t WithValue(int16_t code, int16_t value, bool set) {
  return static_cast<int16_t>(set ? code | value : code & ~value);
}

// The relays that put a channel's line into the circuit or take it out, after its length was
// applied.
class LineRelays {
 public:
  LineRelays(TForm1& window, SettingsContext& context, int channel)
      : window_(window), context_(context), channel_(channel) {}

  // The line's own relay value, sent only when it has to change.
  ApplyResult Switch(bool lineIn) {
    ApplyResult result = ApplyResult::Done();
    const int16_t code = context_.Current(channel_).RelayCode;
    if (((code & kRelayLineInCircuit) != 0) != lineIn) {
      result = SendRelayCode(context_, static_cast<int16_t>(code ^ kRelayLineInCircuit), channel_);
    }
    KeepSavedCode(channel_, kRelayLineInCircuit, lineIn);
    return result;
  }

  // In VF4 both channels' relays know the line: this channel's value 2 and the other's value 4,
  // channel A's command first. They are sent when the line is switched in or out.
  ApplyResult SwitchFourWire(bool lineIn, bool wasIn) {
    ApplyResult result = ApplyResult::Done();
    for (int channel = 0; channel < 2; ++channel) {
      const int16_t value = channel == channel_ ? kRelayLineInCircuit : kRelayOtherLineInCircuit;
      if (lineIn != wasIn) {
        result += SendRelayCode(
            context_, WithValue(context_.Current(channel).RelayCode, value, lineIn), channel);
      }
      KeepSavedCode(channel, value, lineIn);
    }
    return result;
  }

 private:
  // While control mode is on, the relay code that leaving it restores follows the line choice.
  void KeepSavedCode(int channel, int16_t value, bool set) {
    ControlState& control = window_.ControlState;
    if (!control.Active) return;
    control.SavedRelayCode[channel] = WithValue(control.SavedRelayCode[channel], value, set);
  }

  TForm1& window_;
  SettingsContext& context_;
  const int channel_;
};

}  // namespace

ChannelSettings Actions::SettingsInForce(int channel) const {
  return window_.Records.Snapshot(ChannelIndex(channel));
}

ChannelSettings Actions::StationSettingsInForce(int channel) const {
  ChannelSettings settings = SettingsInForce(channel);
  CopyStationSignals(settings, window_.Records.CurrentSettings[1 - ChannelIndex(channel)]);
  return settings;
}

ChannelSettings Actions::SettingsToRestore(int channel) const {
  const int own = ChannelIndex(channel);
  ChannelSettings settings = SettingsInForce(own);
  const ControlState& control = window_.ControlState;
  if (!control.Active) return settings;
  if (control.LineSaved[own]) settings.Line_km = control.SavedLine_km[own];
  if (control.OutAttSaved[own]) settings.OutAttValue_dB = control.SavedOutAttValue_dB[own];
  if (control.DcSaved[own]) settings.DC_V = control.SavedDC_V[own];
  if (control.NumberAssigned[own]) settings.PhoneNumberLength = 0;
  return settings;
}

ChannelSettings Actions::StationSettingsToRestore(int channel) const {
  ChannelSettings settings = SettingsToRestore(channel);
  CopyStationSignals(settings, window_.Records.CurrentSettings[1 - ChannelIndex(channel)]);
  return settings;
}

bool Actions::HasBlock(BlockKind kind, int channel) const {
  const ModeLabels& labels = LabelsOf(window_.OperatingMode);
  const int own = ChannelIndex(channel);
  switch (kind) {
    case BlockKind::VoiceChannel:
      return labels.impairments[own] != nullptr;
    case BlockKind::Hybrid:
      return labels.hybrid[own] != nullptr;
    case BlockKind::Station:
      return labels.feed[own] != nullptr;
    case BlockKind::Line:
    case BlockKind::InAttenuator:
    case BlockKind::OutAttenuator:
      return labels.rest[own] != nullptr;
    case BlockKind::Rj12:
    case BlockKind::Rj45:
      break;
  }
  return false;
}

ActionResult Actions::Sent(ActionResult result) {
  if (commandsSent && (result.IsDone() || result.kind == ActionResult::Kind::kCommandFailed)) {
    commandsSent(!result.IsDone());
  }
  return result;
}

ActionResult Actions::EnterMode(OperatingMode mode) {
  if (mode == window_.OperatingMode) return ActionResult::Done();
  if (window_.ControlState.Active) return ActionResult::Refused(kControlModeWarning);
  changed_ = true;
  SettingsContext context = window_.Context();
  ApplyResult applied = ApplyResult::Done();
  // Only PSTN powers the exchange's lines.
  if (window_.OperatingMode == OperatingMode::PSTN) applied += TakeStationOffLines(context);
  window_.OperatingMode = mode;
  window_.Form.ShowModePanel(mode);
  context.Write(ModeProtocolLine(mode));
  applied += ApplyModeSettings(context, window_.Form.CurrentPanel(), mode);
  return Sent(ActionResult::Of(applied));
}

ActionResult Actions::ApplyImpairments(int channel, const ChannelSettings& settings) {
  const int own = ChannelIndex(channel);
  const OperatingMode mode = window_.OperatingMode;
  const char* label = LabelsOf(mode).impairments[own];
  if (label == nullptr) return NoBlock(mode, "ТЧ", own);
  SettingsContext context = window_.Context();
  if (!ImpairmentsDiffer(settings, context.Current(own))) return ActionResult::Done();
  changed_ = true;
  context.Work() = settings;
  Panel& panel = window_.Form.ModePanel(mode);
  return Sent(
      ActionResult::Of(ApplyImpairmentSettings(context, panel, *panel.FindLabel(label), own)));
}

ActionResult Actions::ApplyLine(int channel, const ChannelSettings& settings) {
  const int own = ChannelIndex(channel);
  const OperatingMode mode = window_.OperatingMode;
  const char* label = LabelsOf(mode).rest[own];
  if (label == nullptr) return NoBlock(mode, "АЛ", own);
  SettingsContext context = window_.Context();
  const ChannelSettings& current = context.Current(own);
  if (settings.InAttValue_dB == current.InAttValue_dB &&
      settings.OutAttValue_dB == current.OutAttValue_dB && settings.Line_km == current.Line_km) {
    return ActionResult::Done();
  }
  changed_ = true;
  const bool wasIn = current.Line_km != 0;
  context.Work() = settings;
  Panel& panel = window_.Form.ModePanel(mode);
  ApplyResult applied = ApplyRestSettings(context, panel, *panel.FindLabel(label), own);
  // The dialog offers the allowed lengths only, the first of them, 0 km, switching the line out.
  const bool lineIn = context.Work().Line_km != 0;
  LineRelays relays(window_, context, own);
  applied +=
      mode == OperatingMode::VF4 ? relays.SwitchFourWire(lineIn, wasIn) : relays.Switch(lineIn);
  return Sent(ActionResult::Of(applied));
}

// Ringing and feed, the tones and the number are applied each on its own, when it changed.
ActionResult Actions::ApplyStation(int channel, const ChannelSettings& settings) {
  const int own = ChannelIndex(channel);
  const int other = 1 - own;
  const OperatingMode mode = window_.OperatingMode;
  const char* label = LabelsOf(mode).feed[own];
  if (label == nullptr) return NoBlock(mode, "ТС", own);
  SettingsContext context = window_.Context();
  context.Work() = settings;
  const ChannelSettings& work = context.Work();
  ApplyResult applied = ApplyResult::Done();
  bool sending = false;
  if (RingSettingsDiffer(work, context.Current(own))) {
    sending = true;
    applied += ApplyRingAndFeed(context, *window_.Form.ModePanel(mode).FindLabel(label), own);
    applied += ResetStationIdle(context, own);
  }
  if (SignalSettingsDiffer(work, context.Current(other))) {
    sending = true;
    applied += ApplyStationSignals(context, own);
    applied += ResetStationIdle(context, other);
  }
  if (PhoneNumberDiffers(work, context.records.Snapshot(own))) {
    sending = true;
    applied += ApplyPhoneNumber(context, own);
  }
  if (!sending) return ActionResult::Done();
  changed_ = true;
  return Sent(ActionResult::Of(applied));
}

ActionResult Actions::ApplyHybrid(int channel, int16_t Reflect_Code) {
  const int own = ChannelIndex(channel);
  const OperatingMode mode = window_.OperatingMode;
  const char* label = LabelsOf(mode).hybrid[own];
  if (label == nullptr) return NoBlock(mode, "ДФ", own);
  SettingsContext context = window_.Context();
  if (Reflect_Code == context.Current(own).Reflect_Code) return ActionResult::Done();
  changed_ = true;
  context.Work() = SettingsInForce(own);
  context.Work().Reflect_Code = Reflect_Code;
  return Sent(ActionResult::Of(
      ApplyHybSettings(context, *window_.Form.ModePanel(mode).FindLabel(label), own)));
}

}  // namespace mirel
