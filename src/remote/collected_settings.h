// The channel settings one client set and has not applied yet: per channel and group, in the
// order they were set, each with the command that set it. A group's APPLy puts them into the
// settings in force and takes them away; they are the client's own, so two clients (or a client
// and a campaign run) never apply each other's.
//
// Lines: a line that fails discards the settings it collected, not those of earlier lines.
//
// Thread safety: not synchronised; used by one session, on the thread it runs on.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "commands/channel_settings.h"

namespace mirel::remote {

// The groups whose settings wait for their APPLy: the ТЧ block's, the АЛ, У1 and У2 blocks', the ТС
// block's.
enum class SettingGroup { kImpairments, kLine, kStation };
inline constexpr int kSettingGroupCount = 3;

class CollectedSettings {
 public:
  // Puts a setting's value into a record of its group.
  using Setter = std::function<void(ChannelSettings&)>;

  // command: how the setting was set, from the root (":CHAN1:IMP:ATT 20").
  void Add(int channel, SettingGroup group, std::string command, Setter set);
  // The group's settings put into settings, in the order they were set.
  void PutInto(int channel, SettingGroup group, ChannelSettings& settings) const;
  // The group's commands in the order they were set, joined by ';': a program message that sets
  // them again. Empty when none waits.
  std::string Commands(int channel, SettingGroup group) const;
  void Discard(int channel, SettingGroup group);
  void DiscardAll();

  // A line begins; DiscardLine takes away what was added since.
  void BeginLine() { ++line_; }
  void DiscardLine();

 private:
  struct Setting {
    uint64_t line;
    std::string command;
    Setter set;
  };
  std::vector<Setting>& Of(int channel, SettingGroup group) {
    return settings_[ChannelIndex(channel)][static_cast<int>(group)];
  }
  const std::vector<Setting>& Of(int channel, SettingGroup group) const {
    return settings_[ChannelIndex(channel)][static_cast<int>(group)];
  }

  std::vector<Setting> settings_[2][kSettingGroupCount];
  uint64_t line_ = 0;
};

}  // namespace mirel::remote
