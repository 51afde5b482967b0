// The block buttons of the block diagram: each block with settings opens its dialog for its
// channel, and each time the operator asks for it what he set is applied.
#include "mainwindow/tform1.h"

namespace mirel {
namespace {

// What each kind of block with settings does: its dialog, where the dialog opens for channel A
// and for B, what the dialog opens with and the action that applies what the operator set.
struct BlockBehaviour {
  BlockKind kind;
  DialogModel& (*dialog)(Dialogs&);
  int dialogLeft[2];
  ChannelSettings (Actions::*fill)(int channel) const;
  ActionResult (*apply)(Actions&, int channel, const ChannelSettings& work);
};

const BlockBehaviour kBehaviours[] = {
    {BlockKind::VoiceChannel,
     [](Dialogs& d) -> DialogModel& { return d.CSetSimParm; },
     {2, 38},
     &Actions::SettingsInForce,
     [](Actions& a, int channel, const ChannelSettings& w) {
       return a.ApplyImpairments(channel, w);
     }},
    {BlockKind::Hybrid,
     [](Dialogs& d) -> DialogModel& { return d.CSetHybParm; },
     {42, 320},
     &Actions::SettingsInForce,
     [](Actions& a, int channel, const ChannelSettings& w) {
       return a.ApplyHybrid(channel, w.Reflect_Code);
     }},
    {BlockKind::Station,
     [](Dialogs& d) -> DialogModel& { return d.CSetPhstParm; },
     {42, 194},
     &Actions::StationSettingsInForce,
     [](Actions& a, int channel, const ChannelSettings& w) { return a.ApplyStation(channel, w); }},
    {BlockKind::Line,
     [](Dialogs& d) -> DialogModel& { return d.CSetRestParm; },
     {42, 246},
     &Actions::SettingsInForce,
     [](Actions& a, int channel, const ChannelSettings& w) { return a.ApplyLine(channel, w); }},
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

void TForm1::BlockClick(BlockKind kind, int channel) {
  const BlockBehaviour* behaviour = BehaviourOf(HandlerKind(kind));
  if (behaviour == nullptr) return;
  const int own = ChannelIndex(channel);
  DialogModel& dialog = behaviour->dialog(*Dialogs);
  const DialogFlags& flags = Dialogs->Flags;
  dialog.MoveTo(behaviour->dialogLeft[own]);
  do {
    // Every showing opens with the settings in force.
    Records.WorkSettings = (Actions.*behaviour->fill)(own);
    services_.link.operatorServices.ShowModal(dialog);
    // A close request cancels the dialog; nothing more is sent.
    if (Closing()) return;
    if (flags.ApplyRequested) behaviour->apply(Actions, own, Records.WorkSettings);
  } while (!flags.CloseRequested && !Closing());
}

void TForm1::WireBlockButtons() {
  for (const mirel::OperatingMode mode :
       {OperatingMode::PSTN, OperatingMode::VF2, OperatingMode::VF24, OperatingMode::VF4,
        OperatingMode::LL4}) {
    for (const MainForm::Block& block : Form.Blocks(mode)) {
      const BlockKind kind = HandlerKind(block.kind);
      if (BehaviourOf(kind) == nullptr) continue;  // a connector does nothing
      block.button->SetClickHandler([this, kind, channel = block.channel] {
        OperatorClick([this, kind, channel] { BlockClick(kind, channel); });
      });
    }
  }
}

}  // namespace mirel
