#include "campaign/campaign_reader.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <string>
#include <vector>

#include "support/temp_dir.h"

namespace mirel::campaign {
namespace {

// Stands in for the command table: a few headers, the attenuation with its range.
std::optional<std::string> Validate(std::string_view line) {
  std::string text(line);
  for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  const std::string header = text.substr(0, text.find(' '));
  for (const char* known : {"MODE", "CHAN1:IMP:APPL", "CHAN1:STAT:NUMB", "*CLS"}) {
    if (header == known) return std::nullopt;
  }
  if (header != "CHAN1:IMP:ATT") return "Undefined header";
  const double value = std::stod(text.substr(header.size()));
  if (value < -6 || value > 60) return "Data out of range";
  return std::nullopt;
}

// A step as one line: "<dwell> ms @<wait line>: <line>:<command> | ... (<description>)".
std::string Summary(const Step& step) {
  std::string text = std::to_string(step.dwellMs) + " ms @" + std::to_string(step.waitLine) + ":";
  for (const CommandLine& command : step.commands) {
    text += " " + std::to_string(command.line) + ":" + command.text + " |";
  }
  if (!step.description.empty()) text += " (" + step.description + ")";
  return text;
}

std::vector<std::string> Summaries(std::string_view text) {
  const ReadResult result = ReadCampaign(text, Validate);
  std::vector<std::string> summaries;
  for (const CampaignError& error : result.errors) summaries.push_back("error " + error.Text());
  for (const Step& step : result.campaign.steps) summaries.push_back(Summary(step));
  return summaries;
}

std::vector<std::string> Errors(std::string_view text) {
  const ReadResult result = ReadCampaign(text, Validate);
  EXPECT_TRUE(result.campaign.steps.empty());
  std::vector<std::string> errors;
  for (const CampaignError& error : result.errors) errors.push_back(error.Text());
  return errors;
}

struct ConstructCase {
  const char* name;
  std::string text;
  std::vector<std::string> steps;
};

class CampaignConstructTest : public testing::TestWithParam<ConstructCase> {};

TEST_P(CampaignConstructTest, ExpandsIntoSteps) {
  EXPECT_EQ(Summaries(GetParam().text), GetParam().steps);
}

INSTANTIATE_TEST_SUITE_P(
    Constructs, CampaignConstructTest,
    testing::Values(
        ConstructCase{
            "Steps",
            "MODE VF4\nCHAN1:IMP:ATT 10\nWAIT 2\nCHAN1:IMP:ATT 20\nWAIT 0.5\n",
            {"2000 ms @3: 1:MODE VF4 | 2:CHAN1:IMP:ATT 10 |", "500 ms @5: 4:CHAN1:IMP:ATT 20 |"}},
        ConstructCase{"TrailingCommandsAreAFinalStepWithoutDwell",
                      "MODE VF4\nWAIT 1\nCHAN1:IMP:APPL",
                      {"1000 ms @2: 1:MODE VF4 |", "0 ms @0: 3:CHAN1:IMP:APPL |"}},
        ConstructCase{"WaitsWithoutCommandsAreStepsToo",
                      "WAIT 1\nWAIT 0\nMODE VF4\nWAIT 0.0015",
                      {"1000 ms @1:", "0 ms @2:", "2 ms @4: 3:MODE VF4 |"}},
        ConstructCase{"CommentsBlanksCaseLineEndsAndByteOrderMark",
                      "\xEF\xBB\xBF# a sweep\r\n\r\n  mode vf4   # the mode\r\n\twait 1\t\r\n#\n",
                      {"1000 ms @4: 3:mode vf4 |"}},
        ConstructCase{"HashInsideQuotedStringsIsNoComment",
                      "CHAN1:STAT:NUMB \"12#3\" # dial\nCHAN1:STAT:NUMB '#''#' #\nWAIT 1",
                      {"1000 ms @3: 1:CHAN1:STAT:NUMB \"12#3\" | 2:CHAN1:STAT:NUMB '#''#' |"}},
        ConstructCase{"Repeat",
                      "REPEAT 2\nCHAN1:IMP:APPL\nWAIT 1\nEnd",
                      {"1000 ms @3: 2:CHAN1:IMP:APPL | (REPEAT 1/2)",
                       "1000 ms @3: 2:CHAN1:IMP:APPL | (REPEAT 2/2)"}},
        ConstructCase{"SweepSetsTheValueBeforeTheEnclosedLines",
                      "MODE VF4\nSWEEP CHAN1:IMP:ATT 0 20 10\n  CHAN1:IMP:APPL\n  WAIT 60\nEND",
                      {"60000 ms @4: 1:MODE VF4 | 2:CHAN1:IMP:ATT 0 | 3:CHAN1:IMP:APPL | "
                       "(CHAN1:IMP:ATT 0)",
                       "60000 ms @4: 2:CHAN1:IMP:ATT 10 | 3:CHAN1:IMP:APPL | (CHAN1:IMP:ATT 10)",
                       "60000 ms @4: 2:CHAN1:IMP:ATT 20 | 3:CHAN1:IMP:APPL | (CHAN1:IMP:ATT 20)"}},
        ConstructCase{"Nesting",
                      "repeat 2\nsweep CHAN1:IMP:ATT 10 0 -10\nwait 1\nend\nend",
                      {"1000 ms @3: 2:CHAN1:IMP:ATT 10 | (REPEAT 1/2, CHAN1:IMP:ATT 10)",
                       "1000 ms @3: 2:CHAN1:IMP:ATT 0 | (REPEAT 1/2, CHAN1:IMP:ATT 0)",
                       "1000 ms @3: 2:CHAN1:IMP:ATT 10 | (REPEAT 2/2, CHAN1:IMP:ATT 10)",
                       "1000 ms @3: 2:CHAN1:IMP:ATT 0 | (REPEAT 2/2, CHAN1:IMP:ATT 0)"}},
        ConstructCase{"SweepWithoutWaitPutsEveryValueIntoOneStep",
                      "SWEEP CHAN1:IMP:ATT 0 2 1\nEND\nWAIT 1",
                      {"1000 ms @3: 1:CHAN1:IMP:ATT 0 | 1:CHAN1:IMP:ATT 1 | 1:CHAN1:IMP:ATT 2 |"}},
        ConstructCase{"FinalStepDescribedAtItsLastCommand",
                      "REPEAT 2\nMODE VF4\nEND",
                      {"0 ms @0: 2:MODE VF4 | 2:MODE VF4 | (REPEAT 2/2)"}},
        ConstructCase{"EmptyRepeatAddsNothing",
                      "REPEAT 1000000\nREPEAT 1000000\nEND\nEND\nWAIT 1",
                      {"1000 ms @5:"}}),
    [](const testing::TestParamInfo<ConstructCase>& info) { return info.param.name; });

struct SweepCase {
  const char* name;
  const char* range;  // from, to, step
  std::vector<std::string> values;
};

class SweepValuesTest : public testing::TestWithParam<SweepCase> {};

TEST_P(SweepValuesTest, GivesEachValueOnce) {
  const ReadResult result =
      ReadCampaign("SWEEP CHAN1:IMP:ATT " + std::string(GetParam().range) + "\nEND", Validate);
  ASSERT_EQ(result.errors.size(), 0u) << result.errors[0].Text();
  std::vector<std::string> values;
  for (const CommandLine& command : result.campaign.steps.at(0).commands) {
    values.push_back(command.text.substr(command.text.find(' ') + 1));
  }
  EXPECT_EQ(values, GetParam().values);
}

INSTANTIATE_TEST_SUITE_P(
    Sweeps, SweepValuesTest,
    testing::Values(
        SweepCase{"TenthsReachTheEnd",
                  "0 1 0.1",
                  {"0", "0.1", "0.2", "0.3", "0.4", "0.5", "0.6", "0.7", "0.8", "0.9", "1"}},
        SweepCase{"ZeroIsWrittenAsZero", "-0.2 0.2 0.1", {"-0.2", "-0.1", "0", "0.1", "0.2"}},
        SweepCase{"RoundingAboveTheEnd", "0.1 0.7 0.2", {"0.1", "0.3", "0.5", "0.7"}},
        SweepCase{"Down", "1 -1 -0.5", {"1", "0.5", "0", "-0.5", "-1"}},
        SweepCase{"EndNotReached", "0 1 0.3", {"0", "0.3", "0.6", "0.9"}},
        SweepCase{"OneValue", "5 5 -1", {"5"}},
        SweepCase{"Exponents", "0 3e-3 +1E-3", {"0", "0.001", "0.002", "0.003"}},
        SweepCase{"Whole", "-6 60 33", {"-6", "27", "60"}}),
    [](const testing::TestParamInfo<SweepCase>& info) { return info.param.name; });

struct ErrorCase {
  const char* name;
  std::string text;
  std::vector<std::string> errors;
};

class CampaignErrorTest : public testing::TestWithParam<ErrorCase> {};

TEST_P(CampaignErrorTest, RefusesWithTheLineNumber) {
  EXPECT_EQ(Errors(GetParam().text), GetParam().errors);
}

std::string Nested(int depth) {
  std::string text;
  for (int i = 0; i < depth; ++i) text += "REPEAT 1\n";
  text += "WAIT 1\n";
  for (int i = 0; i < depth; ++i) text += "END\n";
  return text;
}

INSTANTIATE_TEST_SUITE_P(
    Errors, CampaignErrorTest,
    testing::Values(
        ErrorCase{"UnknownHeader", "MODE VF4\nCHAN9:FOO 1\nWAIT 1", {"line 2: Undefined header"}},
        ErrorCase{"ValueOutOfRange", "WAIT 1\nCHAN1:IMP:ATT 70", {"line 2: Data out of range"}},
        ErrorCase{"SweptValueOutOfRange",
                  "MODE VF4\nSWEEP CHAN1:IMP:ATT 40 80 10\nWAIT 1\nEND",
                  {"line 2: CHAN1:IMP:ATT 70: Data out of range"}},
        ErrorCase{"SweptUnknownHeader",
                  "SWEEP CHAN1:IMP:FOO 0 1 1\nEND",
                  {"line 1: CHAN1:IMP:FOO 0: Undefined header"}},
        ErrorCase{"EndWithoutBlock", "WAIT 1\nEND", {"line 2: END without REPEAT or SWEEP"}},
        ErrorCase{"BlocksWithoutEnd",
                  "SWEEP CHAN1:IMP:ATT 0 1 1\n\nREPEAT 2\nWAIT 1\nEND",
                  {"line 1: SWEEP without END"}},
        ErrorCase{"EveryUnclosedBlock",
                  "REPEAT 2\nREPEAT 2\nWAIT 1",
                  {"line 1: REPEAT without END", "line 2: REPEAT without END"}},
        ErrorCase{"EndWithArguments",
                  "REPEAT 2\nWAIT 1\nEND REPEAT",
                  {"line 3: END takes nothing after it"}},
        ErrorCase{"WaitWithoutNumber", "WAIT", {"line 1: WAIT takes one number of seconds"}},
        ErrorCase{"WaitWithTwoNumbers", "WAIT 1 2", {"line 1: WAIT takes one number of seconds"}},
        ErrorCase{"WaitWithComma", "WAIT 1,5", {"line 1: \"1,5\" is not a number"}},
        ErrorCase{"WaitWithUnit", "WAIT 10s", {"line 1: \"10s\" is not a number"}},
        ErrorCase{"WaitNotFinite",
                  "WAIT inf\nWAIT nan\nWAIT 1e999",
                  {"line 1: \"inf\" is not a number", "line 2: \"nan\" is not a number",
                   "line 3: \"1e999\" is not a number"}},
        ErrorCase{"WaitOutOfRange",
                  "WAIT -1\nWAIT 1000000.001",
                  {"line 1: WAIT -1 is out of range (0 to 1000000 s)",
                   "line 2: WAIT 1000000.001 is out of range (0 to 1000000 s)"}},
        ErrorCase{"RepeatCounts",
                  "REPEAT 0\nEND\nREPEAT 2.5\nEND\nREPEAT\nEND\nREPEAT 1000001\nEND",
                  {"line 1: REPEAT 0 is out of range (1 to 1000000)",
                   "line 3: \"2.5\" is not a whole number", "line 5: REPEAT takes one whole number",
                   "line 7: REPEAT 1000001 is out of range (1 to 1000000)"}},
        ErrorCase{"SweepWithoutStep",
                  "SWEEP CHAN1:IMP:ATT 0 10\nEND",
                  {"line 1: SWEEP takes a header and three numbers: from, to, step"}},
        ErrorCase{"SweepBadNumber",
                  "SWEEP CHAN1:IMP:ATT 0 ten 1\nEND",
                  {"line 1: \"ten\" is not a number"}},
        ErrorCase{"SweepStepZero", "SWEEP CHAN1:IMP:ATT 0 10 0\nEND", {"line 1: SWEEP step is 0"}},
        ErrorCase{"SweepStepOfTheWrongSign",
                  "SWEEP CHAN1:IMP:ATT 0 10 -1\nEND",
                  {"line 1: SWEEP step -1 leads away from 10"}},
        ErrorCase{"SweepTooLong",
                  "SWEEP CHAN1:IMP:ATT 0 1e7 1\nEND",
                  {"line 1: SWEEP gives more than 1000000 values"}},
        ErrorCase{"NestedTooDeep", Nested(65), {"line 65: blocks nested deeper than 64"}},
        ErrorCase{"TooManySteps",
                  "MODE VF4\nREPEAT 2\nREPEAT 50001\nWAIT 0\nEND\nEND",
                  {"line 2: the campaign expands to more than 100000 steps"}},
        ErrorCase{"FinalStepBeyondTheBound",
                  "REPEAT 100000\nWAIT 0\nEND\nMODE VF4",
                  {"line 4: the campaign expands to more than 100000 steps"}},
        ErrorCase{"TooManyCommandLines",
                  "REPEAT 1000\nREPEAT 1001\n*CLS\nEND\nEND\nWAIT 1",
                  {"line 1: the campaign expands to more than 1000000 command lines"}},
        ErrorCase{"TooMuchText",
                  "REPEAT 1000000\n*CLS " + std::string(60000, 'x') + "\nEND",
                  {"line 1: the campaign expands to more than 64 MiB of text"}},
        ErrorCase{"NotUtf8",
                  "MODE VF4\n\xFF\nMODE \xC0\xAF\nMODE \xED\xA0\x80\nMODE \xD0",
                  {"line 2: not UTF-8 text", "line 3: not UTF-8 text", "line 4: not UTF-8 text",
                   "line 5: not UTF-8 text"}},
        ErrorCase{"NothingToRun",
                  "# only a comment\n\nREPEAT 3\nEND\n",
                  {"the campaign has no command and no WAIT"}},
        ErrorCase{"EveryErrorInLineOrder",
                  "REPEAT 2\nFOO\nWAIT x\n",
                  {"line 1: REPEAT without END", "line 2: Undefined header",
                   "line 3: \"x\" is not a number"}}),
    [](const testing::TestParamInfo<ErrorCase>& info) { return info.param.name; });

TEST(CampaignReaderTest, AcceptsTheDeepestNestingAndTheLargestCampaign) {
  EXPECT_EQ(ReadCampaign(Nested(64), Validate).campaign.steps.size(), 1u);
  const ReadResult largest = ReadCampaign("REPEAT 100000\nCHAN1:IMP:APPL\nWAIT 0\nEND", Validate);
  EXPECT_TRUE(largest.errors.empty());
  EXPECT_EQ(largest.campaign.steps.size(), kMaxSteps);
}

TEST(CampaignReaderTest, StopsMakingSweptLinesAtTheBoundOfText) {
  size_t checked = 0;
  const auto counting = [&checked](std::string_view) -> std::optional<std::string> {
    ++checked;
    return std::nullopt;
  };
  const std::string header(65536, 'X');
  const ReadResult result = ReadCampaign("SWEEP " + header + " 1 10000 1\nEND", counting);
  ASSERT_EQ(result.errors.size(), 1u);
  EXPECT_EQ(result.errors[0].Text(), "line 1: the campaign expands to more than 64 MiB of text");
  EXPECT_LE(checked, kMaxUnrolledBytes / header.size());
}

TEST(CampaignReaderTest, ChecksEachSourceLineOnceAndEverySweptValue) {
  std::vector<std::string> checked;
  const auto recording = [&checked](std::string_view line) -> std::optional<std::string> {
    checked.emplace_back(line);
    return std::nullopt;
  };
  ReadCampaign("REPEAT 3\nSWEEP X 1 2 1\nY\nWAIT 1\nEND\nEND", recording);
  EXPECT_EQ(checked, (std::vector<std::string>{"X 1", "X 2", "Y"}));
}

class LoadCampaignTest : public testing::Test {
 protected:
  test::TempDir folder_;
};

// The operator's choice: a link at the name is followed.
TEST_F(LoadCampaignTest, ReadsAFileOfTheWorkingFolder) {
  test::WriteFileBytes("sweep.txt", "MODE VF4\nWAIT 1\n");
  ASSERT_EQ(symlink("sweep.txt", "link.txt"), 0);
  for (const char* name : {"sweep.txt", "link.txt"}) {
    const ReadResult result = LoadCampaign(name, Validate);
    ASSERT_TRUE(result.errors.empty()) << name;
    EXPECT_EQ(result.campaign.fileName, name);
    EXPECT_EQ(result.campaign.steps.size(), 1u);
  }
}

TEST_F(LoadCampaignTest, RefusesWhatIsNoPlainRegularFile) {
  ASSERT_EQ(mkdir("folder", 0755), 0);
  test::WriteFileBytes("large.txt", std::string(kMaxFileBytes + 1, '#'));
  test::WriteFileBytes("bad.txt", "FOO\n");
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"missing.txt", "missing.txt: no such file"},
      {"folder", "folder: not a regular file"},
      {"large.txt", "large.txt: larger than 1 MiB"},
      {"bad.txt", "line 1: Undefined header"},
      {"", ": not a plain file name of the working folder"},
      {"..", "..: not a plain file name of the working folder"},
      {"folder/x.txt", "folder/x.txt: not a plain file name of the working folder"},
      {"/etc/passwd", "/etc/passwd: not a plain file name of the working folder"},
      {"sub\\x.txt", "sub\\x.txt: not a plain file name of the working folder"},
      {"x\n.txt", "x\n.txt: not a plain file name of the working folder"},
  };
  for (const auto& [name, error] : cases) {
    const ReadResult result = LoadCampaign(name, Validate);
    ASSERT_EQ(result.errors.size(), 1u) << name;
    EXPECT_EQ(result.errors[0].Text(), error);
    EXPECT_TRUE(result.campaign.steps.empty());
  }
}

}  // namespace
}  // namespace mirel::campaign
