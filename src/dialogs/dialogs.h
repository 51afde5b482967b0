// The program's dialogs, created once (after the main window) and reused for the whole run.
//
// Thread safety: user-interface thread only.
#pragma once

#include "commands/channel_settings.h"
#include "dialogs/about_box.h"
#include "dialogs/hybrid_dialog.h"
#include "dialogs/impairment_dialog.h"
#include "dialogs/parameter_dialog.h"
#include "dialogs/relay_dialogs.h"
#include "dialogs/rest_dialog.h"
#include "dialogs/station_dialog.h"
#include "dialogs/warning_dialog.h"
#include "link/module_link.h"

namespace mirel {

struct Dialogs {
  // The parameter dialogs edit work; the about box shows the modules' identification blocks.
  Dialogs(OperatorServices& operatorServices, ChannelSettings& work,
          const ModuleInfoBlock (&moduleInfo)[2])
      : CSetSimParm(operatorServices, Flags, work),
        AboutBox(operatorServices, moduleInfo),
        CSetPhstParm(operatorServices, Flags, work),
        CSetRestParm(operatorServices, Flags, work),
        CWarn(operatorServices),
        CRel(operatorServices, RelayCodes, Quest),
        Quest(operatorServices, RelayConfirmed),
        CSetHybParm(operatorServices, Flags, work) {}

  // ApplyRequested and CloseRequested, left by whichever parameter dialog closed last.
  DialogFlags Flags;
  // The relay codes of both channels that TCRel edits, and TQuest's answer: true for "Да", false
  // for "Нет"; closing it otherwise leaves it.
  int16_t RelayCodes[2] = {};
  bool RelayConfirmed = false;
  // In the order they are created.
  TCSetSimParm CSetSimParm;
  TAboutBox AboutBox;
  TCSetPhstParm CSetPhstParm;
  TCSetRestParm CSetRestParm;
  TCWarn CWarn;
  TCRel CRel;
  TQuest Quest;
  TCSetHybParm CSetHybParm;
};

}  // namespace mirel
