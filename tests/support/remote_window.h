// The main window against two emulated modules on the manual clock (a Rig), the dialogs created,
// and one client's session on the program's command table; the window reports a lost module and
// the power failure to the device status, as the program does. The working folder is the caller's.
//
// The same window serves the operator's path: the recording operator's scripts act in the dialogs
// the window shows (ScriptDialog).
#pragma once

#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "remote/command_table.h"
#include "remote/scpi_session.h"
#include "support/rig.h"

namespace mirel::test {

// What the operator sees and the modules took, to compare an operator's run with a remote one.
struct Observed {
  std::vector<std::string> lines;        // protocol texts, without the remote control's own
  std::vector<std::string> labels;       // "<label>=<text>" of every label of the five panels
  std::vector<std::string> commands[2];  // each command frame a module took, as its words
  bool operator==(const Observed&) const = default;
};
std::ostream& operator<<(std::ostream& out, const Observed& observed);

class RemoteWindow : public Rig {
 public:
  RemoteWindow();

  // Takes the mode from a configuration file of the working folder and applies the file, as the
  // start-up does; then forgets what the modules took and the protocol said so far.
  void Configure(const std::string& file);
  // Runs one line in the session: its response, or "-" for none.
  std::string Run(const std::string& line);
  // Empties the session's error queue: each error in order.
  std::vector<std::string> Errors();
  // The protocol texts written since the configuration was applied.
  std::vector<std::string> NewLines() const { return Lines(configured_); }
  Observed Observe() const;
  // Clicks the button of that name (of any panel), as the operator does.
  void Click(const std::string& button);
  // Neither module has taken a command since the configuration was applied.
  bool ModulesTookNothing() const {
    return module[0].Commands().empty() && module[1].Commands().empty();
  }

  remote::DeviceStatus deviceStatus;
  std::unique_ptr<remote::CommandTable> table;
  std::unique_ptr<remote::ScpiSession> session;

 private:
  size_t configured_ = 0;
};

// A window configured from the working configuration in mode, which it writes into the working
// folder with the characteristic files that read well.
std::unique_ptr<RemoteWindow> StartedRemoteWindow(const char* mode);

}  // namespace mirel::test
