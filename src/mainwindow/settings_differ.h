// The comparisons a block handler makes before it applies what the operator set: new is
// WorkSettings, old the CurrentSettings record of the settings in force. Each is true at the first
// field that differs; floats compare by value.
#pragma once

#include "commands/channel_settings.h"

namespace mirel {

// The impairment fields. The characteristic file names count only while both records use the
// files (the same negative FormFiltr_N); the derived drift steps never count.
bool ImpairmentsDiffer(const ChannelSettings& updated, const ChannelSettings& current);
// Ringing and feed: Ring_Hz … Ring_2_s, DC_V, DC_V_invert.
bool RingSettingsDiffer(const ChannelSettings& updated, const ChannelSettings& current);
// The twelve station-signal fields Dial_Hz … BUSY_2_s.
bool SignalSettingsDiffer(const ChannelSettings& updated, const ChannelSettings& current);
// The length of the number, then its digits (those the record holds).
bool PhoneNumberDiffers(const ChannelSettings& updated, const ChannelSettings& current);

}  // namespace mirel
