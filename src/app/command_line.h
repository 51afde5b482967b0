// mirel's command line. It is read before Qt starts: a QApplication needs a display, and --help
// and --version answer without one and without touching the working folder. Toolkit-free.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "remote/remote_settings.h"

namespace mirel {

// What the command line asks for. With exitCode set the program ends at once with that code,
// after writing output to standard output and error to standard error; otherwise it runs.
struct CommandLine {
  std::optional<int> exitCode;
  std::string output;
  std::string error;
  // --remote: where the remote-control server listens, over the configuration's choice.
  std::optional<remote::ListenAddress> remote;
  // --headless: no window and no display; the protocol also on standard output, remote control on.
  bool headless = false;
};

// One option. An option with a value name takes a value, as "--name VALUE" or "--name=VALUE".
struct CommandLineOption {
  std::string_view name;         // with its leading "--"
  std::string_view valueName;    // empty: the option takes no value
  std::string_view description;  // a line end starts a continuation line
  // Records in commandLine what the option asks for; why the value is wrong, or empty.
  std::string (*apply)(CommandLine& commandLine, std::string_view value);
};

// The program's options, for the help and the parse.
std::span<const CommandLineOption> ProgramOptions();

// argv[0] is the program's own path, as main receives it. Options are taken in order up to the
// first one that ends the program; the first wrong argument ends it with kExitUsage.
CommandLine ParseCommandLine(int argc, const char* const* argv,
                             std::span<const CommandLineOption> options = ProgramOptions());

// Writes the texts of a command line that ends the program; returns its exit code.
int EndProgram(const CommandLine& commandLine);

}  // namespace mirel
