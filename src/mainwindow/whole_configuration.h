// The whole-configuration operations: every channel section a mode uses, read and sent in the
// order the mode needs, and the saves of one channel's sections or of everything.
//
// Thread safety: user-interface thread only; the watcher threads may run meanwhile (the station
// fields are copied under the records' station lock).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "actions/action_result.h"
#include "forms/panel.h"
#include "mainwindow/operating_mode.h"
#include "platform/ini_file.h"
#include "protocol/protocol_log.h"
#include "settings/settings_context.h"

namespace mirel {

// Reads every channel section that mode uses from file, each into WorkSettings just before its
// apply, and sends it; then the relays. Outside PSTN the exchange is first taken off both lines.
// A value that failed its check refuses the file with the check's message: the context's close was
// requested, and nothing after the failed key was read or sent. Otherwise the first failed
// command or characteristic file, or done. The labels written are those of panel, the block
// diagram of mode.
ActionResult ApplyConfiguration(SettingsContext& context, Panel& panel, OperatingMode mode,
                                const IniFile& file);

// The checks of ApplyConfiguration without its effects: every section mode uses, read in the
// order of the load into a record of its own. The first failed check's message (written to the
// protocol, as the load writes it), or nothing. The records, the labels and the modules stay as
// they were, and no close is requested.
std::optional<std::string> CheckConfiguration(SettingsContext& context, Panel& panel,
                                              OperatingMode mode, const IniFile& file);

// One save into a configuration file: its items (sections, or single keys) are set one after the
// other and the file is written once, at the end, so that it holds all of them or none. Each item
// that was not written has its protocol line.
class ConfigurationSave {
 public:
  // fileTitle: how the failure lines name the file, "mirel.ini" for the working configuration,
  // else the file's full name; links: as IniFileEdit takes them.
  ConfigurationSave(const std::string& file, std::string fileTitle, Links links = Links::kFollow)
      : file_(file, links), fileTitle_(std::move(fileTitle)) {}

  IniFileEdit& File() { return file_; }
  // Notes one item of the save by its section, and whether its keys were all set.
  void Add(std::string section, bool set);
  // Writes the file, then one failure line per item not written, in the order of the items;
  // when the file could not be written, that is every item. The file is refused with the first
  // failure line.
  ActionResult Finish(ProtocolLog& protocol);

 private:
  struct Item {
    std::string section;
    bool set;
  };

  IniFileEdit file_;
  std::string fileTitle_;
  std::vector<Item> items_;
};

// Saves the sections of channel that mode uses (impairments and attenuators but in LL4, hybrid
// but in LL4 and VF4, station only in PSTN) into file, written once; one failure line per section
// not written.
ActionResult StoreChannelSettings(SettingsContext& context, OperatingMode mode, int channel,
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

// What a save-all sets after the window section: the ports, the mode and all eight channel
// sections whatever the mode, each an item of save (every port key its own) and the next item
// still set.
void StoreAllSettings(SettingsContext& context, OperatingMode mode, const SavedPorts& ports,
                      ConfigurationSave& save);

}  // namespace mirel
