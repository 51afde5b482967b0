#include "mainwindow/operating_modes.h"

#include <array>

#include "platform/number_text.h"
#include "settings/hyb_settings.h"
#include "settings/impairment_settings.h"
#include "settings/phst_settings.h"
#include "settings/rest_settings.h"

namespace mirel {
namespace {

struct ModeTraits {
  const char* protocolLine;
  int16_t baseRelayCode[2];  // without the line values
  bool lineInCircuit;        // the line value applies
  bool otherLine;            // the other channel's line value applies (VF4)
  // Entering the mode by its menu item switches each channel's relays right after that channel's
  // settings, else both channels' relays after all settings.
  bool relaysAfterEachChannel;
  ModeLabels labels;
};

constexpr std::array<ModeTraits, kOperatingModeCount> kModes = {{
    {"Режим PSTN - \"Канал коммутируемой сети\"",
     {0x78, 0x78},
     true,
     false,
     true,
     {{"Label15", "Label25"},
      {"Label500", "Label530"},
      {"Label50", "Label53"},
      {"Label56", "Label57"}}},
    {"Режим VF2 - \"Двухпроводный канал ТЧ\"",
     {0x68, 0x68},
     true,
     false,
     true,
     {{"Label66", "Label76"},
      {"Label990", "Label1020"},
      {"Label99", "Label102"},
      {nullptr, nullptr}}},
    {"Режим VF24 - \"Несимметричный (двух-четырёхпроводный) канал ТЧ\"",
     {0x48, 0x20},
     true,
     false,
     false,
     {{"Label113", "Label123"},
      {"Label1460", nullptr},
      {"Label146", "Label149"},
      {nullptr, nullptr}}},
    {"Режим VF4 - \"Четырёхпроводный канал ТЧ\"",
     {0x00, 0x00},
     true,
     true,
     false,
     {{"Label160", "Label170"}, {nullptr, nullptr}, {"Label193", "Label196"}, {nullptr, nullptr}}},
    {"Режим LL4 - \"Четырёхпроводная неискажающая линия\"",
     {0x01, 0x01},
     false,
     false,
     false,
     {{nullptr, nullptr}, {nullptr, nullptr}, {nullptr, nullptr}, {nullptr, nullptr}}},
}};

const ModeTraits& TraitsOf(OperatingMode mode) {
  const auto index = static_cast<size_t>(mode);
  return kModes[index < kModes.size() ? index : kModes.size() - 1];
}

std::string StationLine(const char* action, int channel) {
  return std::string("АВАРИЯ! Неудачная попытка ") + action + " состояния ТфОП-" +
         ChannelLetter(channel);
}

}  // namespace

int16_t ModeRelayCode(OperatingMode mode, int channel, const ChannelRecords& records) {
  const int own = ChannelIndex(channel);
  const ModeTraits& traits = TraitsOf(mode);
  int16_t code = traits.baseRelayCode[own];
  if (traits.lineInCircuit && records.CurrentSettings[own].Line_km != 0) {
    code |= kRelayLineInCircuit;
  }
  if (traits.otherLine && records.CurrentSettings[1 - own].Line_km != 0) {
    code |= kRelayOtherLineInCircuit;
  }
  return code;
}

void CopyStationSignals(ChannelSettings& target, const ChannelSettings& source) {
  target.Dial_Hz = source.Dial_Hz;
  target.Dial_dBm = source.Dial_dBm;
  target.Dial_percent = source.Dial_percent;
  target.Stan_Hz = source.Stan_Hz;
  target.Stan_dBm = source.Stan_dBm;
  target.Stan_percent = source.Stan_percent;
  target.Stan_s = source.Stan_s;
  target.BUSY_Hz = source.BUSY_Hz;
  target.BUSY_dBm = source.BUSY_dBm;
  target.BUSY_percent = source.BUSY_percent;
  target.BUSY_1_s = source.BUSY_1_s;
  target.BUSY_2_s = source.BUSY_2_s;
}

std::string ModeProtocolLine(OperatingMode mode) { return TraitsOf(mode).protocolLine; }

const ModeLabels& LabelsOf(OperatingMode mode) { return TraitsOf(mode).labels; }

ApplyResult SendRelayCode(SettingsContext& context, int16_t code, int channel,
                          std::string_view tail) {
  const char letter = ChannelLetter(channel);
  if (context.commands.SetRelays(code, channel) == 0) {
    return context.Alarm(FormatC("РЛ-%c: АВАРИЯ! Неудачная попытка переключения реле", letter));
  }
  // The code goes to printf as the int it promotes to, as a 16-bit signed field does.
  const int inForce = context.Current(channel).RelayCode;
  context.Write(FormatC("РЛ-%c: Код реле = %#4X", letter, static_cast<unsigned>(inForce)) +
                std::string(tail));
  return ApplyResult::Done();
}

ApplyResult SendModeRelays(SettingsContext& context, OperatingMode mode, int channel) {
  return SendRelayCode(context, ModeRelayCode(mode, channel, context.records), channel);
}

ApplyResult TakeStationOffLines(SettingsContext& context) {
  ApplyResult result = ApplyResult::Done();
  for (int channel = 0; channel < 2; ++channel) {
    ChannelSettings& current = context.Current(channel);
    const float operatorVoltage = current.DC_V;
    context.commands.SetRingAndFeed(current.Ring_Hz, current.Ring_percent, current.Ring_1_s,
                                    current.Ring_2_s, 0, current.DC_V_invert, channel);
    current.DC_V = operatorVoltage;
    if (context.commands.SetStationState(kStationOff, channel) == 0) {
      result += context.Alarm(StationLine("снятия", channel));
    }
  }
  return result;
}

ApplyResult SetStationIdle(SettingsContext& context, int channel) {
  if (context.commands.SetStationState(kStationIdle, channel) == 0) {
    return context.Alarm(StationLine("установа", channel));
  }
  return ApplyResult::Done();
}

ApplyResult ResetStationIdle(SettingsContext& context, int channel) {
  if (context.commands.SetStationState(kStationIdle, channel) == 0) {
    return context.Alarm(StationLine("переустанова", channel));
  }
  return ApplyResult::Done();
}

ApplyResult BringFeedUp(SettingsContext& context, Panel& panel, const float (&feed_V)[2]) {
  const ModeLabels& labels = LabelsOf(OperatingMode::PSTN);
  ApplyResult result = SetStationIdle(context, 0);
  result += SetStationIdle(context, 1);
  for (int channel = 0; channel < 2; ++channel) {
    context.Work() = context.records.Snapshot(channel);
    context.Work().DC_V = feed_V[channel];
    result += ApplyRingAndFeed(context, *panel.FindLabel(labels.feed[channel]), channel);
  }
  result += SetStationIdle(context, 0);
  result += SetStationIdle(context, 1);
  return result;
}

ApplyResult ApplyModeSettings(SettingsContext& context, Panel& panel, OperatingMode mode) {
  const ModeTraits& traits = TraitsOf(mode);
  const ModeLabels& labels = traits.labels;
  const auto label = [&panel](const char* name) -> Label& { return *panel.FindLabel(name); };
  ApplyResult result = ApplyResult::Done();
  float feed_V[2] = {0, 0};
  for (int channel = 0; channel < 2; ++channel) {
    context.Work() = context.records.Snapshot(channel);
    // The tones this channel's subscriber hears are kept in the other channel's record.
    if (labels.feed[channel] != nullptr) {
      CopyStationSignals(context.Work(), context.Current(1 - channel));
    }
    if (labels.impairments[channel] != nullptr) {
      result +=
          ApplyImpairmentSettings(context, panel, label(labels.impairments[channel]), channel);
    }
    if (labels.hybrid[channel] != nullptr) {
      result += ApplyHybSettings(context, label(labels.hybrid[channel]), channel);
    }
    if (labels.rest[channel] != nullptr) {
      result += ApplyRestSettings(context, panel, label(labels.rest[channel]), channel);
    }
    // The line comes up without feed; BringFeedUp sends the operator's voltage.
    if (labels.feed[channel] != nullptr) {
      feed_V[channel] = context.Current(channel).DC_V;
      context.Work().DC_V = 0;
      context.Current(channel).DC_V = 0;
      result += ApplyRingAndFeed(context, label(labels.feed[channel]), channel);
      result += ApplyStationSignals(context, channel);
      result += ApplyPhoneNumber(context, channel);
    }
    if (traits.relaysAfterEachChannel) result += SendModeRelays(context, mode, channel);
  }
  if (!traits.relaysAfterEachChannel) {
    result += SendModeRelays(context, mode, 0);
    result += SendModeRelays(context, mode, 1);
  }
  if (mode == OperatingMode::PSTN) result += BringFeedUp(context, panel, feed_V);
  return result;
}

}  // namespace mirel
