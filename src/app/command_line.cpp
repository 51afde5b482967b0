#include "app/command_line.h"

#include <algorithm>
#include <cstdio>

#include "mainwindow/exit_codes.h"
#include "program_version.h"

namespace mirel {
namespace {

constexpr std::string_view kProgramName = "mirel";

constexpr std::string_view kHelpIntroduction =
    "Usage: mirel [OPTION]...\n"
    "The operator program of the Orbex two-channel telephone-channel simulator.\n"
    "\n"
    "Mirel works in its current folder: it reads and writes mirel.ini, which holds\n"
    "every setting and must be there, appends its protocol to Protocol.txt, and\n"
    "reads the characteristic files *.cma and *.cmd there. Start it in the folder\n"
    "that holds the mirel.ini to use.\n";

// A line end in a meaning starts a continuation line.
constexpr struct {
  ExitCode code;
  std::string_view meaning;
} kExitCodes[] = {
    {kExitOperator,
     "the operator ended the program (menu \"Выход\", the close box, SIGTERM or\n"
     "SIGINT); --help and --version"},
    {kExitConfigurationRefused,
     "the configuration was refused, at start-up or at a later load: mirel.ini\n"
     "missing, empty, or a value failed its check"},
    {kExitIdentificationFailed, "a module failed its identification at start-up"},
    {kExitPowerFailure, "the simulator's power failed (power-off alarm)"},
    {kExitRemoteServerFailed,
     "--headless: the remote-control server did not start (address in use, or a\n"
     "wrong Address or Port in [RemoteControl])"},
    {kExitUsage, "wrong command line (unknown option, missing or bad option value)"},
    {kExitInternalError, "internal error"},
};

std::string Quoted(std::string_view text) { return "'" + std::string(text) + "'"; }

std::string OptionSynopsis(const CommandLineOption& option) {
  std::string synopsis(option.name);
  if (!option.valueName.empty()) synopsis += " " + std::string(option.valueName);
  return synopsis;
}

// Text whose line ends start continuation lines indented by indent blanks.
std::string Indented(std::string_view text, size_t indent) {
  std::string indented;
  for (const char character : text)
    indented += character == '\n' ? "\n" + std::string(indent, ' ') : std::string(1, character);
  return indented;
}

std::string HelpText() {
  std::string text(kHelpIntroduction);
  text += "\nOptions:\n";
  size_t width = 0;
  for (const CommandLineOption& option : ProgramOptions())
    width = std::max(width, OptionSynopsis(option).size());
  for (const CommandLineOption& option : ProgramOptions()) {
    std::string synopsis = OptionSynopsis(option);
    synopsis.resize(width, ' ');
    text += "  " + synopsis + "  " + Indented(option.description, width + 4) + "\n";
  }
  text += "\nExit status:\n";
  for (const auto& [code, meaning] : kExitCodes) {
    std::string number = std::to_string(code);
    text += std::string(4 - number.size(), ' ') + number + "  " + Indented(meaning, 6) + "\n";
  }
  return text;
}

std::string ShowHelp(CommandLine& commandLine, std::string_view) {
  commandLine.exitCode = kExitOperator;
  commandLine.output = HelpText();
  return {};
}

std::string ShowVersion(CommandLine& commandLine, std::string_view) {
  commandLine.exitCode = kExitOperator;
  commandLine.output = std::string(kProgramName) + " " + std::string(kProgramVersion) + "\n";
  return {};
}

std::string ListenRemotely(CommandLine& commandLine, std::string_view value) {
  std::string problem;
  commandLine.remote = remote::ParseListenAddress(value, problem);
  return problem.empty() ? problem : "option '--remote': " + problem;
}

std::string RunWithoutDisplay(CommandLine& commandLine, std::string_view) {
  commandLine.headless = true;
  return {};
}

constexpr CommandLineOption kProgramOptions[] = {
    {"--help", "", "show this help and exit", ShowHelp},
    {"--version", "", "show the version and exit", ShowVersion},
    {"--remote", "[ADDRESS:]PORT", "serve SCPI remote control (default ADDRESS 127.0.0.1)",
     ListenRemotely},
    {"--headless", "",
     "run without a window or display: the protocol also on\n"
     "standard output, remote control on (default\n"
     "127.0.0.1:5025)",
     RunWithoutDisplay},
};

CommandLine UsageError(const std::string& problem) {
  CommandLine commandLine;
  commandLine.exitCode = kExitUsage;
  commandLine.error = std::string(kProgramName) + ": " + problem + "\nTry '" +
                      std::string(kProgramName) + " --help' for more information.\n";
  return commandLine;
}

}  // namespace

std::span<const CommandLineOption> ProgramOptions() { return kProgramOptions; }

CommandLine ParseCommandLine(int argc, const char* const* argv,
                             std::span<const CommandLineOption> options) {
  CommandLine commandLine;
  for (int i = 1; i < argc && !commandLine.exitCode; ++i) {
    const std::string_view argument = argv[i];
    const size_t equals = argument.find('=');
    const std::string_view name = argument.substr(0, equals);
    const auto option =
        std::find_if(options.begin(), options.end(),
                     [name](const CommandLineOption& row) { return row.name == name; });
    if (option == options.end()) {
      return UsageError(argument.starts_with('-') ? "unknown option " + Quoted(name)
                                                  : "unexpected argument " + Quoted(argument));
    }
    std::optional<std::string_view> value;
    if (equals != std::string_view::npos) value = argument.substr(equals + 1);
    if (option->valueName.empty()) {
      if (value) return UsageError("option " + Quoted(name) + " takes no value");
    } else if (!value) {
      if (i + 1 == argc) {
        return UsageError("option " + Quoted(name) + " needs a value (" +
                          std::string(option->valueName) + ")");
      }
      value = argv[++i];
    }
    const std::string problem = option->apply(commandLine, value.value_or(""));
    if (!problem.empty()) return UsageError(problem);
  }
  return commandLine;
}

int EndProgram(const CommandLine& commandLine) {
  std::fputs(commandLine.output.c_str(), stdout);
  std::fputs(commandLine.error.c_str(), stderr);
  return commandLine.exitCode.value_or(kExitOperator);
}

}  // namespace mirel
