#include "support/remote_window.h"

#include <gtest/gtest.h>

#include "platform/number_text.h"
#include "remote/program_commands.h"
#include "remote/remote_server.h"
#include "support/ini_sections.h"
#include "support/temp_dir.h"
#include "support/working_configuration.h"

namespace mirel::test {
namespace {

std::string WordText(const std::vector<uint16_t>& words) {
  std::string text;
  for (const uint16_t word : words) text += (text.empty() ? "" : " ") + FormatC("%04x", word);
  return text;
}

void Print(std::ostream& out, const char* what, const std::vector<std::string>& items) {
  out << what << ":\n";
  for (const std::string& item : items) out << "  " << item << "\n";
}

}  // namespace

std::ostream& operator<<(std::ostream& out, const Observed& observed) {
  Print(out, "lines", observed.lines);
  Print(out, "labels", observed.labels);
  Print(out, "A took", observed.commands[0]);
  Print(out, "B took", observed.commands[1]);
  return out;
}

RemoteWindow::RemoteWindow()
    : Rig({.moduleA = true, .moduleB = true, .start = RigStart::kWindowIdentified}) {
  EXPECT_TRUE(Identified());
  window->moduleLost = [this](int channel) { deviceStatus.Set(remote::ModuleLost(channel)); };
  window->powerFailed = [this] { deviceStatus.Set(remote::DeviceCondition::kPowerFailed); };
  window->Actions.commandsSent = [this](bool failed) {
    remote::ReportCommandsSent(deviceStatus, failed);
  };
  window->CreateDialogs();
  table = std::make_unique<remote::CommandTable>(remote::ProgramCommandRows(*window));
  session = std::make_unique<remote::ScpiSession>(*table, deviceStatus, "127.0.0.1:50000");
  configured_ = protocol.Lines().size();
}

void RemoteWindow::Configure(const std::string& file) {
  window->StartupConfiguration = ReadConfiguration(file);
  EXPECT_TRUE(window->LoadMainWindowSettings(window->StartupConfiguration).IsDone());
  EXPECT_TRUE(window->ApplyConfigurationFile(window->StartupConfiguration.content).IsDone());
  for (auto& m : module) m.ClearLogs();
  configured_ = protocol.Lines().size();
}

std::string RemoteWindow::Run(const std::string& line) { return session->Run(line).value_or("-"); }

std::vector<std::string> RemoteWindow::Errors() {
  std::vector<std::string> errors;
  for (std::string error; (error = Run("SYST:ERR?")) != "0,\"No error\"";) errors.push_back(error);
  return errors;
}

Observed RemoteWindow::Observe() const {
  Observed observed;
  for (const std::string& line : NewLines()) {
    if (!line.starts_with(remote::kRemoteProtocolTag)) observed.lines.push_back(line);
  }
  for (const OperatingMode mode : {OperatingMode::PSTN, OperatingMode::VF2, OperatingMode::VF24,
                                   OperatingMode::VF4, OperatingMode::LL4}) {
    const Panel& panel = window->Form.ModePanel(mode);
    for (int i = 0; i < panel.ChildCount(); ++i) {
      if (const auto* label = dynamic_cast<const Label*>(&panel.Child(i)))
        observed.labels.push_back(label->Name() + "=" + label->Text());
    }
  }
  for (int channel = 0; channel < 2; ++channel) {
    for (const std::vector<uint16_t>& words : ReceivedCommands(channel))
      observed.commands[channel].push_back(WordText(words));
  }
  return observed;
}

std::unique_ptr<RemoteWindow> StartedRemoteWindow(const char* mode) {
  WriteFileBytes("mirel.ini", WorkingConfiguration(mode));
  WriteCharacteristicFiles();
  auto window = std::make_unique<RemoteWindow>();
  window->Configure("mirel.ini");
  return window;
}

void RemoteWindow::Click(const std::string& button) {
  Button* found = window->Form.FindButton(button);
  ASSERT_NE(found, nullptr) << button;
  found->Click();
}

}  // namespace mirel::test
