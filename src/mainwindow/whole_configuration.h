// The whole-configuration operations: every channel section a mode uses, read and sent in the
// order the mode needs, and the saves of one channel's sections or of everything.
//
// Thread safety: user-interface thread only; the watcher threads may run meanwhile (the station
// fields are copied under the records' station lock).
#pragma once

#include <cstdint>
#include <string>

#include "mainwindow/operating_mode.h"
#include "settings/settings_context.h"

namespace mirel {

// Reads every channel section that mode uses from file, each into WorkSettings just before its
// apply, and sends it; then the relays. Outside PSTN the exchange is first taken off both lines.
// False when a value failed its check: the main window was asked to close, and nothing after the
// failed key was read or sent. The labels written are those of mode's panel.
bool ApplyConfiguration(SettingsContext& context, OperatingMode mode, const std::string& file);

// The protocol line of a section that could not be written: fileTitle is "mirel.ini" for the
// working configuration, else the file's full name.
std::string WriteFailureLine(const std::string& section, const std::string& fileTitle);

// Writes the sections of channel that mode uses (impairments and attenuators but in LL4, hybrid
// but in LL4 and VF4, station only in PSTN), one failure line per section not written.
void StoreChannelSettings(SettingsContext& context, OperatingMode mode, int channel,
                          const std::string& file, const std::string& fileTitle);

// The section of the serial ports and its keys: each channel's port number, the line speed.
inline constexpr const char* kPortSection = "COMPortParameters";
inline constexpr const char* kPortKeys[2] = {"PortA", "PortB"};
inline constexpr const char* kSpeedKey = "Speed";

// The port numbers and the line speed a saved configuration names.
struct SavedPorts {
  int32_t portA = 1;
  int32_t portB = 2;
  uint32_t speed = 19200;
};

// What a save-all writes after the window section: the ports, the mode and all eight channel
// sections whatever the mode, each failure with its line (every port key its own) and the next
// item still written.
void StoreAllSettings(SettingsContext& context, OperatingMode mode, const SavedPorts& ports,
                      const std::string& file);

}  // namespace mirel
