/*
 * Sets up a main window wired to two emulated modules and turns what those modules recorded into
 * short strings a test can compare. The constructor takes each channel through port, link and
 * identification, then creates the dialogs. Tests then drive the window by mode or button and read
 * the results back from the module logs and the protocol.
 */
#include "window_on_modules.h"

#include <gtest/gtest.h>

#include "commands/command_codes.h"
#include "support/rig.h"

namespace mirel::test {
namespace {

constexpr int32_t kSpeed = 19200;

// Words are read as signed 16-bit values, so 65535 prints as -1. A command with too few words
// makes at() throw. Any code without its own case falls through to "impairments".
std::string Token(const emu::CommandRecord& command) {
  const auto word = [&command](size_t i) {
    return std::to_string(static_cast<int16_t>(command.words.at(i)));
  };
  switch (static_cast<CommandCode>(command.code)) {
    case CommandCode::SetRelays:
      return "relays " + word(1);
    case CommandCode::SetStationState:
      return "state " + word(1);
    case CommandCode::SetRingAndFeed:
      return "feed " + word(8);
    case CommandCode::SetLineLength:
      return "line " + word(1);
    case CommandCode::SetHybridCode:
      return "hybrid " + word(1);
    case CommandCode::SetInAttenuator:
      return "in-att";
    case CommandCode::SetOutAttenuator:
      return "out-att";
    case CommandCode::SetStationSignals:
      return "signals";
    case CommandCode::Shutdown:
      return "shutdown";
    default:
      return "impairments";
  }
}

}  // namespace

std::vector<std::string> ReceivedTokens(const emu::PeltaModule& module) {
  std::vector<std::string> tokens;
  for (const emu::CommandRecord& command : module.Commands()) {
    std::string token = Token(command);
    // Only adjacent repeats merge: impairments, impairments, state 1, impairments gives three
    // tokens.
    if (token == "impairments" && !tokens.empty() && tokens.back() == token) continue;
    tokens.push_back(std::move(token));
  }
  return tokens;
}

// Fields not assigned here keep the values the records already held.
void SetQuietChannels(ChannelRecords& records, float lineA_km, float lineB_km) {
  const float lines_km[2] = {lineA_km, lineB_km};
  for (int channel = 0; channel < 2; ++channel) {
    ChannelSettings& s = records.CurrentSettings[channel];
    s.Harm_Flag = s.Noise_Flag = s.Pulse_Flag = 1;
    s.Harm_Hz = 1000;
    s.SimDelay_s = 0.016f;
    s.Line_km = lines_km[channel];
    s.Ring_Hz = 25;
    s.Ring_percent = 3;
    s.Ring_1_s = 1;
    s.Ring_2_s = 5;
    s.DC_V = kQuietFeed_V[channel];
    s.Dial_Hz = s.Stan_Hz = s.BUSY_Hz = 425;
    s.Dial_dBm = s.Stan_dBm = s.BUSY_dBm = -10;
    s.Stan_s = 10;
    s.BUSY_1_s = s.BUSY_2_s = 0.35f;
  }
}

WindowOnModules::WindowOnModules() {
  window = std::make_unique<TForm1>(services);
  for (int channel = 0; channel < 2; ++channel) {
    ports.Connect(ComPortName(channel + 1), module[channel]);
    // The port number must match the one connected above: channel 0 uses port 1.
    window->Link.Port[channel] = std::make_unique<SIM>(services.link, channel + 1, kSpeed);
    window->Link.IdentifyModule(channel);
  }
  // A failed expectation is reported, but construction goes on.
  EXPECT_TRUE(window->Link.IsModulePresent(0) && window->Link.IsModulePresent(1));
  window->CreateDialogs();
  // Cleared last, so that Received() starts with the test's own commands.
  for (auto& m : module) m.ClearLogs();
}

std::vector<std::string> WindowOnModules::Lines() const { return ProtocolTexts(protocol); }

void WindowOnModules::ShowMode(OperatingMode mode) {
  window->OperatingMode = mode;
  window->Form.ShowModePanel(mode);
}

void WindowOnModules::ClickBlock(const std::string& button) {
  Button* block = window->Form.FindButton(button);
  // A missing button ends only this function; the calling test carries on.
  ASSERT_NE(block, nullptr) << button;
  block->Click();
}

}  // namespace mirel::test
