// The main window's core against two emulated modules on a manual clock, its handlers' operator a
// RemoteOperator in front of a recording desk, and one client's session on the program's command
// table: both ports opened and identified, the dialogs created. The working folder is the
// caller's (a TempDir of the test).
//
// The same rig serves the operator's path: outside a remote command the RemoteOperator hands every
// dialog to the desk, whose scripts act in it (RecordingOperator::ScriptDialog).
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "emulator_serial.h"
#include "mainwindow/tform1.h"
#include "pelta_module.h"
#include "platform/clock.h"
#include "protocol/protocol_log.h"
#include "remote/command_table.h"
#include "remote/remote_operator.h"
#include "remote/scpi_session.h"
#include "support/recording_operator.h"
#include "support/test_dispatcher.h"

namespace mirel::test {

// What the operator sees and the modules took, to compare an operator's run with a remote one.
struct Observed {
  std::vector<std::string> lines;        // protocol texts, without the remote control's own
  std::vector<std::string> labels;       // "<label>=<text>" of every label of the five panels
  std::vector<std::string> commands[2];  // each command frame a module took, as its words
  bool operator==(const Observed&) const = default;
};
std::ostream& operator<<(std::ostream& out, const Observed& observed);

class RemoteWindow {
 public:
  RemoteWindow();

  // Takes the mode from a configuration file of the working folder and applies the file, as the
  // start-up does; then forgets what the modules took and the protocol said so far.
  void Configure(const std::string& file);
  // Runs one line in the session: its response, or "-" for none.
  std::string Run(const std::string& line);
  // Empties the session's error queue: each error in order.
  std::vector<std::string> Errors();
  // The protocol texts without their time stamps, from line `from` on.
  std::vector<std::string> Lines(size_t from = 0) const;
  Observed Observe() const;
  // Clicks the button of that name (of any panel), as the operator does.
  void Click(const std::string& button);

  ManualClock clock;
  // Unpaced: a module has taken every byte of a command when the command returns.
  emu::PeltaModule module[2]{emu::PeltaModule(clock, emu::Pacing::Unpaced),
                             emu::PeltaModule(clock, emu::Pacing::Unpaced)};
  emu::EmulatorPortFactory ports;
  RecordingOperator desk;
  remote::RemoteOperator remoteOperator{desk};
  TestDispatcher ui;
  ProtocolLog protocol{clock, ""};
  std::vector<int> exitCodes;  // of every process end the shut-down asked for
  ProgramServices services{{clock, ports, remoteOperator, ui, protocol},
                           std::string(kIdentificationText),
                           [this](int code) { exitCodes.push_back(code); }};
  std::unique_ptr<TForm1> window;
  std::unique_ptr<remote::CommandTable> table;
  std::unique_ptr<remote::ScpiSession> session;

 private:
  size_t protocolStart_ = 0;
};

}  // namespace mirel::test
