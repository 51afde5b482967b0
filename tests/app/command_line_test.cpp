// mirel's command line: --help and --version end the program with their texts on standard output,
// anything else it does not know ends it with the usage exit code and a hint on standard error.
#include "app/command_line.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <string>
#include <vector>

#include "mainwindow/exit_codes.h"
#include "program_version.h"

namespace mirel {
namespace {

CommandLine Parse(std::vector<const char*> arguments,
                  std::span<const CommandLineOption> options = ProgramOptions()) {
  arguments.insert(arguments.begin(), "/usr/bin/mirel");
  return ParseCommandLine(static_cast<int>(arguments.size()), arguments.data(), options);
}

// Characters of UTF-8 text: every byte but the continuation bytes.
size_t CharacterCount(const std::string& text) {
  return static_cast<size_t>(
      std::count_if(text.begin(), text.end(), [](char byte) { return (byte & 0xC0) != 0x80; }));
}

std::string UsageError(const std::string& problem) {
  return "mirel: " + problem + "\nTry 'mirel --help' for more information.\n";
}

TEST(CommandLineTest, NoArgumentsRunTheProgram) {
  const CommandLine commandLine = Parse({});
  EXPECT_FALSE(commandLine.exitCode);
  EXPECT_EQ(commandLine.output, "");
  EXPECT_EQ(commandLine.error, "");
  EXPECT_FALSE(commandLine.remote);  // the configuration decides
  EXPECT_FALSE(commandLine.headless);
}

TEST(CommandLineTest, HeadlessRunsTheProgramWithoutADesk) {
  const CommandLine commandLine = Parse({"--headless", "--remote", "0"});
  EXPECT_FALSE(commandLine.exitCode);
  EXPECT_EQ(commandLine.error, "");
  EXPECT_TRUE(commandLine.headless);
  ASSERT_TRUE(commandLine.remote);
  EXPECT_EQ(commandLine.remote->port, 0);
}

TEST(CommandLineTest, VersionIsTheProjects) {
  const CommandLine commandLine = Parse({"--version"});
  EXPECT_EQ(commandLine.exitCode, kExitOperator);
  EXPECT_EQ(commandLine.output, "mirel " + std::string(kProgramVersion) + "\n");
  EXPECT_EQ(commandLine.error, "");
}

TEST(CommandLineTest, HelpNamesTheWorkingFolderTheOptionsAndEveryExitCode) {
  const CommandLine commandLine = Parse({"--help"});
  EXPECT_EQ(commandLine.exitCode, kExitOperator);
  EXPECT_EQ(commandLine.error, "");
  const std::string& help = commandLine.output;
  EXPECT_TRUE(help.starts_with("Usage: mirel [OPTION]...\n")) << help;
  for (const char* text :
       {"current folder", "mirel.ini", "Protocol.txt", "*.cma", "*.cmd",
        "\n  --help                   show this help and exit\n",
        "\n  --version                show the version and exit\n",
        "\n  --remote [ADDRESS:]PORT  serve SCPI remote control (default ADDRESS 127.0.0.1)\n",
        "\n  --headless               run without a window or display: the protocol also on\n"
        "                           standard output, remote control on (default\n"
        "                           127.0.0.1:5025)\n"})
    EXPECT_NE(help.find(text), std::string::npos) << text << "\n" << help;
  for (const char* line :
       {"\n   0  the operator ended the program (menu \"Выход\", the close box, SIGTERM or\n"
        "      SIGINT); --help and --version\n",
        "\n   1  the configuration was refused", "\n   2  a module failed its identification",
        "\n   3  the simulator's power failed",
        "\n   4  --headless: the remote-control server did not start (address in use, or a\n"
        "      wrong Address or Port in [RemoteControl])\n",
        "\n  64  wrong command line", "\n  70  internal error\n"})
    EXPECT_NE(help.find(line), std::string::npos) << line << "\n" << help;
  for (size_t start = 0, end; (end = help.find('\n', start)) != std::string::npos; start = end + 1)
    EXPECT_LE(CharacterCount(help.substr(start, end - start)), 80u)
        << help.substr(start, end - start);
}

struct WrongCase {
  const char* name;
  std::vector<const char*> arguments;
  std::string problem;
};
void PrintTo(const WrongCase& row, std::ostream* out) { *out << row.name; }

class WrongCommandLineTest : public ::testing::TestWithParam<WrongCase> {};

TEST_P(WrongCommandLineTest, EndsWithTheUsageCodeAndAHint) {
  const CommandLine commandLine = Parse(GetParam().arguments);
  EXPECT_EQ(commandLine.exitCode, kExitUsage);
  EXPECT_EQ(commandLine.output, "");
  EXPECT_EQ(commandLine.error, UsageError(GetParam().problem));
}

INSTANTIATE_TEST_SUITE_P(
    Rows, WrongCommandLineTest,
    ::testing::Values(
        WrongCase{"UnknownOption", {"--verbose"}, "unknown option '--verbose'"},
        WrongCase{"UnknownOptionWithValue", {"--port=7000"}, "unknown option '--port'"},
        WrongCase{"ShortOption", {"-h"}, "unknown option '-h'"},
        WrongCase{"QtOption", {"-platform", "offscreen"}, "unknown option '-platform'"},
        WrongCase{"Argument", {"mirel.ini"}, "unexpected argument 'mirel.ini'"},
        WrongCase{"EmptyArgument", {""}, "unexpected argument ''"},
        WrongCase{"ValueOfAFlag", {"--help=yes"}, "option '--help' takes no value"},
        WrongCase{"UnknownBeforeVersion", {"--verbose", "--version"}, "unknown option '--verbose'"},
        WrongCase{
            "RemoteWithoutPort", {"--remote"}, "option '--remote' needs a value ([ADDRESS:]PORT)"},
        WrongCase{"RemotePortNotANumber",
                  {"--remote", "scpi"},
                  "option '--remote': 'scpi' is not a port number from 0 to 65535"},
        WrongCase{"RemotePortTooHigh",
                  {"--remote=127.0.0.1:65536"},
                  "option '--remote': '65536' is not a port number from 0 to 65535"},
        WrongCase{"RemoteHostName",
                  {"--remote", "localhost:5025"},
                  "option '--remote': 'localhost' is not a numeric IPv4 address or an IPv6 address "
                  "in brackets"},
        WrongCase{"RemoteIpv6WithoutBrackets",
                  {"--remote", "::1:5025"},
                  "option '--remote': '::1' is not a numeric IPv4 address or an IPv6 address in "
                  "brackets"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(CommandLineTest, AnOptionThatEndsTheProgramEndsTheParse) {
  EXPECT_EQ(Parse({"--version", "--verbose"}).exitCode, kExitOperator);
  EXPECT_EQ(Parse({"--help", "--version"}).output, Parse({"--help"}).output);
}

struct RemoteCase {
  const char* name;
  std::vector<const char*> arguments;
  remote::ListenAddress listen;
};
void PrintTo(const RemoteCase& row, std::ostream* out) { *out << row.name; }

class RemoteOptionTest : public ::testing::TestWithParam<RemoteCase> {};

TEST_P(RemoteOptionTest, NamesWhereTheServerListensAndRunsTheProgram) {
  const CommandLine commandLine = Parse(GetParam().arguments);
  EXPECT_FALSE(commandLine.exitCode);
  EXPECT_EQ(commandLine.error, "");
  ASSERT_TRUE(commandLine.remote);
  EXPECT_EQ(commandLine.remote->address, GetParam().listen.address);
  EXPECT_EQ(commandLine.remote->port, GetParam().listen.port);
}

INSTANTIATE_TEST_SUITE_P(
    Rows, RemoteOptionTest,
    ::testing::Values(RemoteCase{"PortOnLoopback", {"--remote", "5025"}, {"127.0.0.1", 5025}},
                      RemoteCase{"AnyFreePort", {"--remote=0"}, {"127.0.0.1", 0}},
                      RemoteCase{"Ipv4Address", {"--remote", "0.0.0.0:5125"}, {"0.0.0.0", 5125}},
                      RemoteCase{"Ipv6Address", {"--remote", "[::1]:5126"}, {"::1", 5126}},
                      RemoteCase{"LastOneCounts",
                                 {"--remote", "5127", "--remote", "10.0.0.2:5128"},
                                 {"10.0.0.2", 5128}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(CommandLineTest, WithoutRemoteTheConfigurationDecides) { EXPECT_FALSE(Parse({}).remote); }

// An option that takes a value: the value, "!" before it, goes to the output.
constexpr CommandLineOption kValueOptions[] = {
    {"--port", "PORT", "the port",
     [](CommandLine& commandLine, std::string_view value) -> std::string {
       if (value.empty()) return "option '--port' needs a port number";
       commandLine.output += "!" + std::string(value);
       return {};
     }},
};

struct ValueCase {
  const char* name;
  std::vector<const char*> arguments;
  std::string output;
  std::string problem;  // empty: the command line is right
};
void PrintTo(const ValueCase& row, std::ostream* out) { *out << row.name; }

class OptionValueTest : public ::testing::TestWithParam<ValueCase> {};

TEST_P(OptionValueTest, TakesTheValueSeparatelyOrAfterAnEqualsSign) {
  const CommandLine commandLine = Parse(GetParam().arguments, kValueOptions);
  EXPECT_EQ(commandLine.output, GetParam().output);
  if (GetParam().problem.empty()) {
    EXPECT_FALSE(commandLine.exitCode);
    EXPECT_EQ(commandLine.error, "");
  } else {
    EXPECT_EQ(commandLine.exitCode, kExitUsage);
    EXPECT_EQ(commandLine.error, UsageError(GetParam().problem));
  }
}

INSTANTIATE_TEST_SUITE_P(
    Rows, OptionValueTest,
    ::testing::Values(ValueCase{"Separate", {"--port", "7000"}, "!7000", ""},
                      ValueCase{"AfterEquals", {"--port=7000"}, "!7000", ""},
                      ValueCase{"EqualsInTheValue", {"--port=a=b"}, "!a=b", ""},
                      ValueCase{"ValueLooksLikeAnOption", {"--port", "--help"}, "!--help", ""},
                      ValueCase{"Twice", {"--port", "1", "--port=2"}, "!1!2", ""},
                      ValueCase{"Missing", {"--port"}, "", "option '--port' needs a value (PORT)"},
                      ValueCase{"Refused", {"--port="}, "", "option '--port' needs a port number"},
                      ValueCase{"RefusedAfterARightOne",
                                {"--port", "1", "--port", ""},
                                "",
                                "option '--port' needs a port number"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace mirel
