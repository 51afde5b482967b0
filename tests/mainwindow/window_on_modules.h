// The main window's core against two emulated modules on a manual clock, in a fresh working
// folder: both ports opened and identified, the dialogs created, the modules' logs cleared. The
// operator is scripted; a test may hook into each modal show.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "emulator_serial.h"
#include "mainwindow/tform1.h"
#include "pelta_module.h"
#include "platform/clock.h"
#include "platform/ui_activity.h"
#include "protocol/protocol_log.h"
#include "support/recording_operator.h"
#include "support/temp_dir.h"
#include "support/test_dispatcher.h"

namespace mirel::test {

// The feed voltages of QuietChannels, A and B.
inline constexpr float kQuietFeed_V[2] = {48, -48};

// The recording operator, and a hook that runs at the end of each modal show, after the
// operator's script, while the dialog counts as shown (a UiActivity, when given, has its modal
// scope open, whose cancel closes the dialog).
class HookedOperator final : public OperatorServices {
 public:
  void Beep() override { recorder.Beep(); }
  void MessageBox(const std::string& caption, const std::string& text) override {
    recorder.MessageBox(caption, text);
  }
  Answer Question(const std::string& caption, const std::string& text) override {
    return recorder.Question(caption, text);
  }
  std::optional<std::string> OpenFileDialog(const FileDialogOptions& options) override {
    return recorder.OpenFileDialog(options);
  }
  std::optional<std::string> SaveFileDialog(const FileDialogOptions& options) override {
    return recorder.SaveFileDialog(options);
  }
  void ShowModal(DialogModel& dialog) override {
    std::optional<UiActivity::Scope> modal;
    if (activity != nullptr) modal.emplace(*activity, UiActivity::Kind::kModal, [] {});
    recorder.ShowModal(dialog);
    if (whileShown) whileShown();
  }
  void ShowReReceptionPlot(float FormFiltr_N, const std::string& amplitudeFile,
                           const std::string& groupDelayFile) override {
    recorder.ShowReReceptionPlot(FormFiltr_N, amplitudeFile, groupDelayFile);
  }

  RecordingOperator recorder;
  UiActivity* activity = nullptr;
  std::function<void()> whileShown;
};

// What module took, one token per command: "relays 120", "state 1", "feed <voltage code>",
// "line <length code>", "hybrid <code>", "in-att", "out-att", "signals", "shutdown"; each run of
// impairment commands is one token "impairments".
std::vector<std::string> ReceivedTokens(const emu::PeltaModule& module);
// Settings in force on both channels whose apply writes no protocol line and which the commands
// keep unchanged: every impairment switched off, the attenuators at 0 dB, the hybrid code 0, the
// lines as given, the ringing 25 Hz, 3 %, 1 s every 5 s, the feed kQuietFeed_V, the three tones
// 425 Hz at -10 dBm.
void SetQuietChannels(ChannelRecords& records, float lineA_km, float lineB_km);

class WindowOnModules {
 public:
  WindowOnModules();

  // The protocol lines' texts without their time stamps.
  std::vector<std::string> Lines() const;
  // ReceivedTokens of module channel.
  std::vector<std::string> Received(int channel) const { return ReceivedTokens(module[channel]); }
  // Clicks the block button of that name (of any panel).
  void ClickBlock(const std::string& button);
  // Puts the window into mode (its panel shown, its item checked) without the mode's steps.
  void ShowMode(OperatingMode mode);
  void QuietChannels(float lineA_km, float lineB_km) {
    SetQuietChannels(window->Records, lineA_km, lineB_km);
  }

  TempDir folder;
  ManualClock clock;
  // Unpaced: a module has taken every byte of a command when the command returns.
  emu::PeltaModule module[2]{emu::PeltaModule(clock, emu::Pacing::Unpaced),
                             emu::PeltaModule(clock, emu::Pacing::Unpaced)};
  emu::EmulatorPortFactory ports;
  HookedOperator operatorServices;
  RecordingOperator& recorder = operatorServices.recorder;
  TestDispatcher ui;
  ProtocolLog protocol{clock, ""};
  std::vector<int> exitCodes;  // of every process end the shut-down asked for
  ProgramServices services{{clock, ports, operatorServices, ui, protocol},
                           std::string(kIdentificationText),
                           [this](int code) { exitCodes.push_back(code); }};
  std::unique_ptr<TForm1> window;
};

}  // namespace mirel::test
