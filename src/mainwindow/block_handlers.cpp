// The block buttons of the block diagram: each block with settings opens its dialog for its
// channel, and what the operator set is applied when it differs from the settings in force.
#include "mainwindow/operating_modes.h"
#include "mainwindow/settings_differ.h"
#include "mainwindow/tform1.h"
#include "settings/hyb_settings.h"
#include "settings/impairment_settings.h"
#include "settings/phst_settings.h"
#include "settings/rest_settings.h"

namespace mirel {
namespace {

// One showing after another of a block's dialog, for one channel of one panel.
class BlockDialogRun {
 public:
  BlockDialogRun(TForm1& window, OperatingMode panelMode, int channel)
      : window_(window),
        context_(window.Context()),
        panelMode_(panelMode),
        panel_(window.Form.ModePanel(panelMode)),
        labels_(LabelsOf(panelMode)),
        channel_(channel),
        other_(1 - channel) {}

  // Before every showing: the dialog opens with the settings in force.
  void FillOwn() { Work() = context_.records.Snapshot(channel_); }
  // The tones this channel's subscriber hears are kept in the other channel's record.
  void FillStation() {
    FillOwn();
    CopyStationSignals(Work(), Current(other_));
  }
  void FillLine() {
    FillOwn();
    lineBefore_km_ = Work().Line_km;
  }

  void ApplyImpairments() {
    if (ImpairmentsDiffer(Work(), Current(channel_))) {
      ApplyImpairmentSettings(context_, panel_, Label(labels_.impairments[channel_]), channel_);
    }
  }

  void ApplyHybrid() {
    if (Work().Reflect_Code != Current(channel_).Reflect_Code) {
      ApplyHybSettings(context_, Label(labels_.hybrid[channel_]), channel_);
    }
  }

  // Ringing and feed, the tones and the number are applied each on its own, when it changed.
  void ApplyStation() {
    if (RingSettingsDiffer(Work(), Current(channel_))) {
      ApplyRingAndFeed(context_, Label(labels_.feed[channel_]), channel_);
      ResetStationIdle(context_, channel_);
    }
    if (SignalSettingsDiffer(Work(), Current(other_))) {
      ApplyStationSignals(context_, channel_);
      ResetStationIdle(context_, other_);
    }
    if (PhoneNumberDiffers(Work(), context_.records.Snapshot(channel_))) {
      ApplyPhoneNumber(context_, channel_);
    }
  }

  // The attenuators and the line, then the relays that put the line into the circuit or take it
  // out of it.
  void ApplyLine() {
    const ChannelSettings& current = Current(channel_);
    if (Work().InAttValue_dB == current.InAttValue_dB &&
        Work().OutAttValue_dB == current.OutAttValue_dB && Work().Line_km == current.Line_km) {
      return;
    }
    ApplyRestSettings(context_, panel_, Label(labels_.rest[channel_]), channel_);
    const bool lineIn = !window_.Dialogs->CSetRestParm.LineSwitchedOut();
    if (panelMode_ == OperatingMode::VF4) {
      SwitchFourWireLine(lineIn);
    } else {
      SwitchLine(lineIn);
    }
  }

 private:
  ChannelSettings& Work() { return context_.Work(); }
  ChannelSettings& Current(int channel) { return context_.Current(channel); }
  mirel::Label& Label(const char* name) { return *panel_.FindLabel(name); }

  // The line's own relay value, sent only when it has to change.
  void SwitchLine(bool lineIn) {
    const int16_t code = Current(channel_).RelayCode;
    if (((code & kRelayLineInCircuit) != 0) != lineIn) {
      SendRelayCode(context_, static_cast<int16_t>(code ^ kRelayLineInCircuit), channel_);
    }
    KeepSavedCode(channel_, kRelayLineInCircuit, lineIn);
  }

  // In VF4 both channels' relays know the line: this channel's value 2 and the other's value 4,
  // channel A's command first. They are sent when the line is switched in or out.
  void SwitchFourWireLine(bool lineIn) {
    const bool wasIn = lineBefore_km_ != 0;
    for (int channel = 0; channel < 2; ++channel) {
      const int16_t value = channel == channel_ ? kRelayLineInCircuit : kRelayOtherLineInCircuit;
      if (lineIn != wasIn) {
        SendRelayCode(context_, WithValue(Current(channel).RelayCode, value, lineIn), channel);
      }
      KeepSavedCode(channel, value, lineIn);
    }
  }

  // While control mode is on, the relay code that leaving it restores follows the line choice.
  void KeepSavedCode(int channel, int16_t value, bool set) {
    ControlState& control = window_.ControlState;
    if (!control.Active) return;
    control.SavedRelayCode[channel] = WithValue(control.SavedRelayCode[channel], value, set);
  }

  static int16_t WithValue(int16_t code, int16_t value, bool set) {
    return static_cast<int16_t>(set ? code | value : code & ~value);
  }

  TForm1& window_;
  SettingsContext context_;
  const OperatingMode panelMode_;
  Panel& panel_;
  const ModeLabels& labels_;
  const int channel_;
  const int other_;
  float lineBefore_km_ = 0;
};

// What each kind of block with settings does: its dialog, where the dialog opens for channel A
// and for B, how the working record is filled before each showing and what is applied.
struct BlockBehaviour {
  BlockKind kind;
  DialogModel& (*dialog)(Dialogs&);
  int dialogLeft[2];
  void (BlockDialogRun::*fill)();
  void (BlockDialogRun::*apply)();
};

const BlockBehaviour kBehaviours[] = {
    {BlockKind::VoiceChannel,
     [](Dialogs& d) -> DialogModel& { return d.CSetSimParm; },
     {2, 38},
     &BlockDialogRun::FillOwn,
     &BlockDialogRun::ApplyImpairments},
    {BlockKind::Hybrid,
     [](Dialogs& d) -> DialogModel& { return d.CSetHybParm; },
     {42, 320},
     &BlockDialogRun::FillOwn,
     &BlockDialogRun::ApplyHybrid},
    {BlockKind::Station,
     [](Dialogs& d) -> DialogModel& { return d.CSetPhstParm; },
     {42, 194},
     &BlockDialogRun::FillStation,
     &BlockDialogRun::ApplyStation},
    {BlockKind::Line,
     [](Dialogs& d) -> DialogModel& { return d.CSetRestParm; },
     {42, 246},
     &BlockDialogRun::FillLine,
     &BlockDialogRun::ApplyLine},
};

const BlockBehaviour* BehaviourOf(BlockKind kind) {
  for (const BlockBehaviour& behaviour : kBehaviours) {
    if (behaviour.kind == kind) return &behaviour;
  }
  return nullptr;
}

// The kind whose handler a block's button runs: the attenuators share their line's.
BlockKind HandlerKind(BlockKind kind) {
  return kind == BlockKind::InAttenuator || kind == BlockKind::OutAttenuator ? BlockKind::Line
                                                                             : kind;
}

}  // namespace

void TForm1::BlockClick(mirel::OperatingMode panelMode, BlockKind kind, int channel) {
  const BlockBehaviour* behaviour = BehaviourOf(HandlerKind(kind));
  if (behaviour == nullptr) return;
  const int own = ChannelIndex(channel);
  BlockDialogRun run(*this, panelMode, own);
  DialogModel& dialog = behaviour->dialog(*Dialogs);
  const DialogFlags& flags = Dialogs->Flags;
  dialog.MoveTo(behaviour->dialogLeft[own]);
  do {
    (run.*behaviour->fill)();
    services_.link.operatorServices.ShowModal(dialog);
    // A close request cancels the dialog; nothing more is sent.
    if (Closing()) return;
    if (flags.ApplyRequested) (run.*behaviour->apply)();
  } while (!flags.CloseRequested && !Closing());
}

void TForm1::WireBlockButtons() {
  for (const mirel::OperatingMode mode :
       {OperatingMode::PSTN, OperatingMode::VF2, OperatingMode::VF24, OperatingMode::VF4,
        OperatingMode::LL4}) {
    for (const MainForm::Block& block : Form.Blocks(mode)) {
      const BlockKind kind = HandlerKind(block.kind);
      if (BehaviourOf(kind) == nullptr) continue;  // a connector does nothing
      block.button->SetClickHandler(
          [this, mode, kind, channel = block.channel] { BlockClick(mode, kind, channel); });
    }
  }
}

}  // namespace mirel
