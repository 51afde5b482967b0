// Every setting of the four parameter dialogs of each channel as remote commands, set and
// queried, under CHANnel<1-2>: IMPairments:… (the ТЧ dialog), ATTenuator:… and LINE (the АЛ, У1
// and У2 dialog), HYBRid (ДФ), STATion:… (ТС). The README lists them with the configuration key
// each one stores.
//
// A setting is checked against the range its dialog field keeps a value within (another value is
// -222 "Data out of range", a value between allowed points -224) and collected: nothing is sent.
// The group's APPLy takes the group's settings in force, as its block's dialog opens with them,
// puts the collected ones in, and applies them once through the group's action, so a campaign
// step sends each module command once and the protocol lines, labels and module commands are the
// operator's. Collected settings are the client's (remote/collected_settings.h) and stay until
// their group is applied or aborted (…:APPLy:ABORt), or a line that collected them fails;
// …:PENDing? lists them as the commands that set them. HYBRid, a group of one setting, applies
// at once. A mode whose panel lacks the group's block refuses the apply with -221 "Settings
// conflict" and keeps them collected. A query answers the value in force, as the module was last
// commanded, never a collected one.
//
// Thread safety: the rows run on the user-interface thread.
#pragma once

#include <string>
#include <vector>

#include "actions/actions.h"
#include "remote/command_table.h"

namespace mirel::remote {

std::vector<CommandRow> SettingRows(Actions& actions);

// For *LRN?: the units that set again every setting of each block on the current mode's panel,
// channel 1 first, as the queries answer them but for the settings a test point's connection
// changed for the time being (Actions::SettingsToRestore), each group followed by its APPLy. Each
// unit begins with ';'.
std::string SettingsProgram(const Actions& actions);

}  // namespace mirel::remote
