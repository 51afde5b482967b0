#include "remote/collected_settings.h"

#include <utility>

namespace mirel::remote {

void CollectedSettings::Add(int channel, SettingGroup group, std::string command, Setter set) {
  Of(channel, group).push_back({line_, std::move(command), std::move(set)});
}

void CollectedSettings::PutInto(int channel, SettingGroup group, ChannelSettings& settings) const {
  for (const Setting& setting : Of(channel, group)) setting.set(settings);
}

std::string CollectedSettings::Commands(int channel, SettingGroup group) const {
  std::string commands;
  for (const Setting& setting : Of(channel, group)) {
    if (!commands.empty()) commands += ';';
    commands += setting.command;
  }
  return commands;
}

void CollectedSettings::Discard(int channel, SettingGroup group) { Of(channel, group).clear(); }

void CollectedSettings::DiscardAll() {
  for (auto& channel : settings_)
    for (std::vector<Setting>& group : channel) group.clear();
}

void CollectedSettings::DiscardLine() {
  for (auto& channel : settings_) {
    for (std::vector<Setting>& group : channel)
      std::erase_if(group, [this](const Setting& setting) { return setting.line == line_; });
  }
}

}  // namespace mirel::remote
