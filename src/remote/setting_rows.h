// Every setting of the four parameter dialogs of each channel as remote commands, set and
// queried, under CHANnel<1-2>: IMPairments:… (the ТЧ dialog), ATTenuator:… and LINE (the АЛ, У1
// and У2 dialog), HYBRid (ДФ), STATion:… (ТС). The README lists them with the configuration key
// each one stores.
//
// A setting is checked against the range its dialog field keeps a value within (another value is
// -222 "Data out of range", a value between allowed points -224) and staged: nothing is sent. The
// group's APPLy runs the handler of the group's block in the current mode once, and the staged
// settings answer its dialog as if typed into it, followed by "Установить и закрыть", so a
// campaign step sends each module command once and the protocol lines, labels and module
// commands are the operator's. Staged settings are the program's (shared by the clients) and
// stay until their group is applied. HYBRid, a group of one setting, applies at once. A mode
// whose panel lacks the group's block refuses the apply with -221 "Settings conflict". A query
// answers the value in force, as the module was last commanded, never a staged one.
//
// Thread safety: the rows run on the user-interface thread.
#pragma once

#include <vector>

#include "remote/command_table.h"
#include "remote/operator_actions.h"

namespace mirel::remote {

std::vector<CommandRow> SettingRows(RemoteDesk desk);

}  // namespace mirel::remote
