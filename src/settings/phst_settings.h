// The telephone-station settings of one subscriber: sections "PhStASetting" and "PhStBSetting".
//
// Subscriber X is the subscriber on channel x's line. The ringing, the DC feed and the telephone
// number of X are kept in CurrentSettings[x]; the ring-back, answer and busy tones that X hears are
// produced by the other module and kept in CurrentSettings[1 - x]. A section, like WorkSettings
// when it is filled for subscriber X, holds all of them together.
//
// Thread safety: user-interface thread only.
#pragma once

#include <string>

#include "forms/controls.h"
#include "platform/ini_file.h"
#include "settings/settings_context.h"

namespace mirel {

// Reads the section into WorkSettings. A value outside its range, or a number holding a character
// that cannot be dialled, writes its message and closes the main window; the result is then false
// and no later key has been read. A number longer than the record holds is counted, not stored,
// so that its apply refuses it.
bool LoadPhStSettings(SettingsContext& context, const std::string& section, const IniFile& file);

// Sends the ringing and feed of WorkSettings to module channel and shows the feed voltage in
// label. After a failed command the label keeps its old text.
ApplyResult ApplyRingAndFeed(SettingsContext& context, Label& label, int channel);

// Sends the three tones of WorkSettings, which subscriber channel hears, to the other module;
// the protocol lines carry the subscriber's letter.
ApplyResult ApplyStationSignals(SettingsContext& context, int channel);

// Takes the number of WorkSettings as subscriber channel's number (no module command).
ApplyResult ApplyPhoneNumber(SettingsContext& context, int channel);

// Sets subscriber channel's section in file, written when file is committed; false at the first
// key refused.
bool StorePhStSettings(SettingsContext& context, int channel, IniFileEdit& file);

}  // namespace mirel
