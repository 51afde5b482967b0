// The attenuator and subscriber-line group of a channel: sections "RestASetting" and
// "RestBSetting" with the input attenuator (У1), the output attenuator (У2) and the line length.
//
// Thread safety: user-interface thread only.
#pragma once

#include <string>

#include "forms/controls.h"
#include "forms/panel.h"
#include "platform/ini_file.h"
#include "settings/settings_context.h"

namespace mirel {

// Reads the section into WorkSettings; a line length between two allowed lengths is raised to
// the next one. A value outside its range writes its message and closes the main window; the
// result is then false and no later key has been read.
bool LoadRestSettings(SettingsContext& context, const std::string& section, const IniFile& file);

// Sends the three devices of WorkSettings to channel, each whether or not it changed, and shows
// them in label (У1) and the two labels after it in panel (У2, line). A failed command is
// reported and the next device is still commanded; the result is the first failure.
ApplyResult ApplyRestSettings(SettingsContext& context, Panel& panel, Label& label, int channel);

// Sets the channel's section in file from CurrentSettings, written when file is committed; false
// at the first key refused.
bool StoreRestSettings(SettingsContext& context, int channel, IniFileEdit& file);

}  // namespace mirel
