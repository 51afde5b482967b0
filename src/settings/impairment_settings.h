// The impairment group of a channel: sections "SimASetting" and "SimBSetting".
//
// The ten state labels of a channel (attenuation, noise, harmonic interference, impulse noise,
// phase jitter, phase hits, frequency offset, nonlinear distortion, re-reception sections, pure
// delay) are consecutive children of their panel. A label shows the impairment's short name while
// it is on and nothing while it is off; the apply reads them to choose between the switched-on
// and the changed protocol line, so together with CurrentSettings they are the channel's state.
//
// Thread safety: user-interface thread only.
#pragma once

#include <cstdint>
#include <string>

#include "forms/controls.h"
#include "forms/panel.h"
#include "platform/ini_file.h"
#include "settings/settings_context.h"

namespace mirel {

// Reads the section into WorkSettings. A value outside its range, or a characteristic file named
// but missing, writes its message and closes the main window; the result is then false and no
// later key has been read.
bool LoadImpairmentSettings(SettingsContext& context, const std::string& section,
                            const IniFile& file);

// Sends the impairments of WorkSettings to channel, group by group, with a protocol line for each
// group switched on, changed or switched off, and sets the group's label. Stops at the first
// command the module does not take (its failure line and a beep); later groups stay untouched. A
// characteristic file that cannot be read switches the sections off; the apply goes on.
ApplyResult ApplyImpairmentSettings(SettingsContext& context, Panel& panel, Label& firstLabel,
                                    int channel);

// Sets the channel's section in file from CurrentSettings, written when file is committed; false
// at the first key that was refused (the later keys are not set).
bool StoreImpairmentSettings(SettingsContext& context, int channel, IniFileEdit& file);

}  // namespace mirel
