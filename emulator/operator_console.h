// The text console of the module emulator: one command per line does what an operator does on a
// channel's line (lift the handset, dial, hang up) or what goes wrong in an installation (a pulled
// cable, a failed simulator power supply, a module that stops answering), and shows what a module
// received and holds.
//
//   a lift | a hangup | a dial 1234*# | a timeout     line events of subscriber A (b for B)
//   a pull | a plug                                   A's cable
//   a mute | a unmute                                 A stops / resumes sending its ready byte
//   a state | a log                                   A's decoded state (JSON) / receipt log
//   power off | power on                              the simulator's power fails / comes back
//   help | quit
//
// Thread safety: Execute may be called from any thread (the modules are thread-safe); one console
// is used by one thread at a time.
#pragma once

#include <string>
#include <string_view>

#include "pelta_module.h"

namespace mirel::emu {

class OperatorConsole {
 public:
  // How many receipts "log" shows, the latest ones.
  static constexpr size_t kLogLines = 100;
  // How many bytes of one receipt the log shows.
  static constexpr size_t kLogBytes = 24;

  struct Reply {
    std::string text;  // lines, each ending in '\n'; empty for an empty line
    bool quit = false;
  };

  OperatorConsole(PeltaModule& moduleA, PeltaModule& moduleB) : modules_{&moduleA, &moduleB} {}

  Reply Execute(std::string_view line);

  static std::string HelpText();

 private:
  std::string ModuleCommand(int channel, std::string_view verb, std::string_view argument);
  std::string Dial(int channel, std::string_view digits);
  std::string Log(int channel) const;

  PeltaModule* modules_[2];
};

}  // namespace mirel::emu
