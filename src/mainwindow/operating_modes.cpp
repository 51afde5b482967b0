#include "mainwindow/operating_modes.h"

#include <array>

#include "platform/number_text.h"

namespace mirel {
namespace {

struct ModeTraits {
  const char* protocolLine;
  int16_t baseRelayCode[2];  // without the line values
  bool lineInCircuit;        // the line value applies
  bool otherLine;            // the other channel's line value applies (VF4)
  ModeLabels labels;
};

constexpr std::array<ModeTraits, kOperatingModeCount> kModes = {{
    {"Режим PSTN - \"Канал коммутируемой сети\"",
     {0x78, 0x78},
     true,
     false,
     {{"Label15", "Label25"},
      {"Label500", "Label530"},
      {"Label50", "Label53"},
      {"Label56", "Label57"}}},
    {"Режим VF2 - \"Двухпроводный канал ТЧ\"",
     {0x68, 0x68},
     true,
     false,
     {{"Label66", "Label76"},
      {"Label990", "Label1020"},
      {"Label99", "Label102"},
      {nullptr, nullptr}}},
    {"Режим VF24 - \"Несимметричный (двух-четырёхпроводный) канал ТЧ\"",
     {0x48, 0x20},
     true,
     false,
     {{"Label113", "Label123"},
      {"Label1460", nullptr},
      {"Label146", "Label149"},
      {nullptr, nullptr}}},
    {"Режим VF4 - \"Четырёхпроводный канал ТЧ\"",
     {0x00, 0x00},
     true,
     true,
     {{"Label160", "Label170"}, {nullptr, nullptr}, {"Label193", "Label196"}, {nullptr, nullptr}}},
    {"Режим LL4 - \"Четырёхпроводная неискажающая линия\"",
     {0x01, 0x01},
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

void SendRelayCode(SettingsContext& context, int16_t code, int channel) {
  const char letter = ChannelLetter(channel);
  if (context.commands.SetRelays(code, channel) == 0) {
    context.Alarm(FormatC("РЛ-%c: АВАРИЯ! Неудачная попытка переключения реле", letter));
    return;
  }
  // The code goes to printf as the int it promotes to, as a 16-bit signed field does.
  const int inForce = context.Current(channel).RelayCode;
  context.Write(FormatC("РЛ-%c: Код реле = %#4X", letter, static_cast<unsigned>(inForce)));
}

void SendModeRelays(SettingsContext& context, OperatingMode mode, int channel) {
  SendRelayCode(context, ModeRelayCode(mode, channel, context.records), channel);
}

void TakeStationOffLines(SettingsContext& context) {
  for (int channel = 0; channel < 2; ++channel) {
    ChannelSettings& current = context.Current(channel);
    const float operatorVoltage = current.DC_V;
    context.commands.SetRingAndFeed(current.Ring_Hz, current.Ring_percent, current.Ring_1_s,
                                    current.Ring_2_s, 0, current.DC_V_invert, channel);
    current.DC_V = operatorVoltage;
    if (context.commands.SetStationState(kStationOff, channel) == 0) {
      context.Alarm(StationLine("снятия", channel));
    }
  }
}

void SetStationIdle(SettingsContext& context, int channel) {
  if (context.commands.SetStationState(kStationIdle, channel) == 0) {
    context.Alarm(StationLine("установа", channel));
  }
}

}  // namespace mirel
