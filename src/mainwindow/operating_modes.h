// What the five operating modes share with the whole-configuration load: each channel's relay
// code in each mode, the line written on entering a mode, the value labels of each mode's panel,
// the relay report and the exchange steps that take the station off the lines or put it on.
//
// Thread safety: user-interface thread only.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "commands/channel_settings.h"
#include "forms/panel.h"
#include "mainwindow/operating_mode.h"
#include "settings/settings_context.h"

namespace mirel {

// Relay-code values with a meaning of their own: the channel's subscriber-line simulator in the
// circuit (every mode but LL4), and in VF4 the other channel's line in the circuit.
inline constexpr int16_t kRelayLineInCircuit = 2;
inline constexpr int16_t kRelayOtherLineInCircuit = 4;

// The relay code of channel in mode, from both channels' line lengths in force
// (CurrentSettings[ch].Line_km not 0 means the line is in the circuit).
int16_t ModeRelayCode(OperatingMode mode, int channel, const ChannelRecords& records);

// Copies the twelve station-signal fields (Dial_Hz ... BUSY_2_s); nothing else changes.
void CopyStationSignals(ChannelSettings& target, const ChannelSettings& source);

// The protocol line of entering mode, e.g. "Режим VF2 - "Двухпроводный канал ТЧ"".
std::string ModeProtocolLine(OperatingMode mode);

// Component names of the value labels of a mode's panel, per channel; nullptr where the panel
// has none (no hybrid in VF4, none for B in VF24, feed only in PSTN, nothing in LL4).
struct ModeLabels {
  const char* impairments[2];  // the first of ten
  const char* hybrid[2];
  const char* rest[2];  // У1, followed by У2 and the line
  const char* feed[2];
};
const ModeLabels& LabelsOf(OperatingMode mode);

// SetRelays(code, channel) and its report: "РЛ-A: Код реле = 0X78" with the code in force and
// then tail, or the failure line and a beep.
ApplyResult SendRelayCode(SettingsContext& context, int16_t code, int channel,
                          std::string_view tail = {});
// SendRelayCode with ModeRelayCode(mode, channel).
ApplyResult SendModeRelays(SettingsContext& context, OperatingMode mode, int channel);

// Takes the exchange off both lines, A first: ringing and feed with 0 V (its result is not
// examined, and the record keeps the operator's voltage), then station state 0. Each apply below
// that sends several commands results in its first failure.
ApplyResult TakeStationOffLines(SettingsContext& context);
// Station state 1 (idle) on channel, with the failure line and a beep.
ApplyResult SetStationIdle(SettingsContext& context, int channel);
// The same after the operator changed a line's station settings, with its own failure line.
ApplyResult ResetStationIdle(SettingsContext& context, int channel);

// Entering PSTN once both lines were set with 0 V feed: both lines idle, then each channel's
// ringing and feed again with its voltage feed_V, and both lines idle once more. The labels are
// those of panel, the PSTN block diagram.
ApplyResult BringFeedUp(SettingsContext& context, Panel& panel, const float (&feed_V)[2]);

// What entering mode from its menu item sends after the mode's protocol line: channel by channel,
// each group the mode uses re-applied from CurrentSettings, the relays of the mode, and in PSTN
// the station (the tones from the other channel's record, the line brought up with 0 V feed and
// then with the operator's voltage). The labels written are those of panel, the mode's block
// diagram.
ApplyResult ApplyModeSettings(SettingsContext& context, Panel& panel, OperatingMode mode);

}  // namespace mirel
