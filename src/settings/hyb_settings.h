// The hybrid balance of a channel: sections "HybASetting" and "HybBSetting" with the control code
// of the return-path attenuation.
//
// Thread safety: user-interface thread only.
#pragma once

#include <string>

#include "forms/controls.h"
#include "platform/ini_file.h"
#include "settings/settings_context.h"

namespace mirel {

// Reads the code into WorkSettings; a code outside 0 ... 127 writes its message and closes the
// main window, and the result is false.
bool LoadHybSettings(SettingsContext& context, const std::string& section, const IniFile& file);

// Sends the code of WorkSettings to channel (also when it is the code in force) and shows the
// code in force in label; a change is logged.
ApplyResult ApplyHybSettings(SettingsContext& context, Label& label, int channel);

// Sets the channel's section in file from CurrentSettings; written when file is committed.
bool StoreHybSettings(SettingsContext& context, int channel, IniFileEdit& file);

}  // namespace mirel
