#include "mainwindow/whole_configuration.h"

#include "mainwindow/operating_modes.h"
#include "platform/ini_file.h"
#include "platform/number_text.h"
#include "settings/config_values.h"
#include "settings/hyb_settings.h"
#include "settings/impairment_settings.h"
#include "settings/phst_settings.h"
#include "settings/rest_settings.h"

namespace mirel {
namespace {

constexpr const char* kModeSection = "WorkMode";
constexpr const char* kModeKey = "Mode";

// Loads and applies the configuration in the order of the mode; every load returns false at once
// when its check failed, and the refusal keeps the check's message. A load that only checks reads
// every section the same way and applies nothing.
class ConfigurationLoad {
 public:
  ConfigurationLoad(SettingsContext& context, Panel& panel, OperatingMode mode, const IniFile& file,
                    bool applying)
      : context_(context),
        mode_(mode),
        file_(file),
        panel_(panel),
        labels_(LabelsOf(mode)),
        applying_(applying) {
    context_.requestClose = [this, close = context.requestClose](const std::string& reason) {
      refusal_ = reason;
      close(reason);
    };
  }

  ActionResult Run() {
    if (applying_) {
      if (mode_ != OperatingMode::PSTN) applied_ += TakeStationOffLines(context_);
      context_.Write(ModeProtocolLine(mode_));
    }
    if (!Impairments() || !Hybrids() || !Rests() ||
        (mode_ == OperatingMode::PSTN && !(Station(0) && Station(1)))) {
      return ActionResult::FileRefused(refusal_);
    }
    if (!applying_) return ActionResult::Done();
    applied_ += SendModeRelays(context_, mode_, 0);
    applied_ += SendModeRelays(context_, mode_, 1);
    if (mode_ == OperatingMode::PSTN) applied_ += BringFeedUp(context_, panel_, feed_V_);
    return ActionResult::Of(applied_);
  }

 private:
  Label& ValueLabel(const char* name) { return *panel_.FindLabel(name); }
  std::string Section(const char* pattern, int channel) const {
    return SectionName(pattern, channel);
  }

  bool Impairments() {
    for (int channel = 0; channel < 2; ++channel) {
      if (labels_.impairments[channel] == nullptr) continue;
      if (!LoadImpairmentSettings(context_, Section("Sim%cSetting", channel), file_)) return false;
      if (!applying_) continue;
      applied_ += ApplyImpairmentSettings(context_, panel_,
                                          ValueLabel(labels_.impairments[channel]), channel);
    }
    return true;
  }

  bool Hybrids() {
    for (int channel = 0; channel < 2; ++channel) {
      if (labels_.hybrid[channel] == nullptr) continue;
      if (!LoadHybSettings(context_, Section("Hyb%cSetting", channel), file_)) return false;
      if (!applying_) continue;
      applied_ += ApplyHybSettings(context_, ValueLabel(labels_.hybrid[channel]), channel);
    }
    return true;
  }

  bool Rests() {
    for (int channel = 0; channel < 2; ++channel) {
      if (labels_.rest[channel] == nullptr) continue;
      if (!LoadRestSettings(context_, Section("Rest%cSetting", channel), file_)) return false;
      if (!applying_) continue;
      applied_ += ApplyRestSettings(context_, panel_, ValueLabel(labels_.rest[channel]), channel);
    }
    return true;
  }

  // The line comes up without feed: the operator's voltage is kept for after the station state.
  bool Station(int channel) {
    if (!LoadPhStSettings(context_, Section("PhSt%cSetting", channel), file_)) return false;
    if (!applying_) return true;
    feed_V_[channel] = context_.Work().DC_V;
    context_.Work().DC_V = 0;
    applied_ += ApplyRingAndFeed(context_, ValueLabel(labels_.feed[channel]), channel);
    applied_ += ApplyStationSignals(context_, channel);
    applied_ += ApplyPhoneNumber(context_, channel);
    return true;
  }

  SettingsContext context_;
  const OperatingMode mode_;
  const IniFile& file_;
  Panel& panel_;
  const ModeLabels& labels_;
  const bool applying_;
  float feed_V_[2] = {0, 0};
  ApplyResult applied_ = ApplyResult::Done();
  std::string refusal_;
};

using StoreOperation = bool (*)(SettingsContext&, int, IniFileEdit&);

struct StoredSection {
  const char* pattern;
  StoreOperation store;
};

constexpr StoredSection kImpairmentSection = {"Sim%cSetting", StoreImpairmentSettings};
constexpr StoredSection kRestSection = {"Rest%cSetting", StoreRestSettings};
constexpr StoredSection kHybSection = {"Hyb%cSetting", StoreHybSettings};
constexpr StoredSection kStationSection = {"PhSt%cSetting", StorePhStSettings};

void Store(SettingsContext& context, const StoredSection& section, int channel,
           ConfigurationSave& save) {
  save.Add(SectionName(section.pattern, channel), section.store(context, channel, save.File()));
}

}  // namespace

ActionResult ApplyConfiguration(SettingsContext& context, Panel& panel, OperatingMode mode,
                                const IniFile& file) {
  return ConfigurationLoad(context, panel, mode, file, true).Run();
}

std::optional<std::string> CheckConfiguration(SettingsContext& context, Panel& panel,
                                              OperatingMode mode, const IniFile& file) {
  ChannelRecords scratch;
  SettingsContext checking{scratch, context.commands, context.protocol, context.operatorServices,
                           [](const std::string&) {}};
  const ActionResult checked = ConfigurationLoad(checking, panel, mode, file, false).Run();
  if (checked.IsDone()) return std::nullopt;
  return checked.text;
}

void ConfigurationSave::Add(std::string section, bool set) {
  items_.push_back({std::move(section), set});
}

ActionResult ConfigurationSave::Finish(ProtocolLog& protocol) {
  const bool written = file_.Commit();
  ActionResult result = ActionResult::Done();
  for (const Item& item : items_) {
    if (written && item.set) continue;
    const std::string alarm =
        "АВАРИЯ! Ошибка записи в секцию [" + item.section + "] файла конфигурации " + fileTitle_;
    protocol.WriteProtocol(alarm);
    if (result.IsDone()) result = ActionResult::FileRefused(alarm);
  }
  return result;
}

ActionResult StoreChannelSettings(SettingsContext& context, OperatingMode mode, int channel,
                                  const std::string& file, const std::string& fileTitle) {
  if (mode == OperatingMode::LL4) return ActionResult::Done();
  ConfigurationSave save(file, fileTitle);
  Store(context, kImpairmentSection, channel, save);
  Store(context, kRestSection, channel, save);
  if (mode != OperatingMode::VF4) Store(context, kHybSection, channel, save);
  if (mode == OperatingMode::PSTN) Store(context, kStationSection, channel, save);
  return save.Finish(context.protocol);
}

void StoreAllSettings(SettingsContext& context, OperatingMode mode, const SavedPorts& ports,
                      ConfigurationSave& save) {
  const std::pair<const char*, uint32_t> portKeys[] = {
      {kPortKeys[0], static_cast<uint32_t>(ports.portA)},
      {kPortKeys[1], static_cast<uint32_t>(ports.portB)},
      {kSpeedKey, ports.speed}};
  for (const auto& [key, value] : portKeys) {
    save.Add(kPortSection, save.File().Set(kPortSection, key, FormatC(" %u", value)));
  }
  save.Add(kModeSection, save.File().Set(kModeSection, kModeKey, OperatingModeName(mode)));
  for (const StoredSection* section :
       {&kImpairmentSection, &kHybSection, &kRestSection, &kStationSection}) {
    for (int channel = 0; channel < 2; ++channel) Store(context, *section, channel, save);
  }
}

}  // namespace mirel
