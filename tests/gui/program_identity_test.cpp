// mirel --help, --version and a wrong command line, run with no display and in an empty working
// folder: each answers on its own stream, ends with its code and leaves the folder empty.
#include <gtest/gtest.h>

#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include "mainwindow/exit_codes.h"
#include "program_version.h"
#include "support/child_process.h"
#include "support/temp_dir.h"

namespace mirel {
namespace {

struct IdentityCase {
  const char* name;
  std::string argument;
  int exitCode;
  std::string output;  // what standard output starts with
  std::string error;   // all of standard error
};
void PrintTo(const IdentityCase& row, std::ostream* out) { *out << row.name; }

// Runs mirel without a display; what the redirection leaves of its output, and its exit status.
std::pair<std::string, int> RunWithoutDisplay(const std::string& argument,
                                              const std::string& redirection) {
  test::ChildProcess program;
  EXPECT_TRUE(program.Start({"/bin/sh", "-c",
                             "exec env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM \"$0\" "
                             "\"$1\" " +
                                 redirection,
                             MIREL_PROGRAM, argument}));
  const int status = program.Wait(30000);
  return {program.Transcript(), status};
}

class ProgramIdentityTest : public ::testing::TestWithParam<IdentityCase> {};

TEST_P(ProgramIdentityTest, AnswersWithoutADisplayAndLeavesNoFile) {
  test::TempDir folder;
  const auto [output, outputStatus] = RunWithoutDisplay(GetParam().argument, "2>/dev/null");
  EXPECT_EQ(outputStatus, GetParam().exitCode);
  EXPECT_TRUE(output.starts_with(GetParam().output)) << output;
  if (GetParam().output.empty()) {
    EXPECT_EQ(output, "");
  }
  const auto [error, errorStatus] = RunWithoutDisplay(GetParam().argument, "2>&1 >/dev/null");
  EXPECT_EQ(errorStatus, GetParam().exitCode);
  EXPECT_EQ(error, GetParam().error);
  EXPECT_TRUE(std::filesystem::is_empty(folder.Path()));
}

INSTANTIATE_TEST_SUITE_P(
    Rows, ProgramIdentityTest,
    ::testing::Values(IdentityCase{"Version", "--version", kExitOperator,
                                   "mirel " + std::string(kProgramVersion) + "\n", ""},
                      IdentityCase{"Help", "--help", kExitOperator, "Usage: mirel [OPTION]...\n",
                                   ""},
                      IdentityCase{"UnknownOption", "--verbose", kExitUsage, "",
                                   "mirel: unknown option '--verbose'\n"
                                   "Try 'mirel --help' for more information.\n"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace mirel
