// Program messages run against a command table: header forms and paths, parameter checks and the
// error each fault queues, the common commands, the error queue and the event status register.
#include "remote/scpi_session.h"

#include <gtest/gtest.h>

#include <ostream>
#include <stdexcept>
#include <string>
#include <vector>

#include "program_version.h"
#include "remote/common_commands.h"

namespace mirel::remote {
namespace {

using Lines = std::vector<std::string>;

// Rows of every parameter kind; each call is logged as the header's own text and its values.
class SessionRig {
 public:
  SessionRig() : table_(Rows()), session_(table_, "127.0.0.1:50000") {}

  // Runs the lines; every response in order, "-" for a line without one.
  Lines Run(const Lines& lines) {
    Lines responses;
    for (const std::string& line : lines) responses.push_back(session_.Run(line).value_or("-"));
    return responses;
  }
  // Empties the error queue through the query.
  Lines Errors() {
    Lines errors;
    for (std::string error; (error = *session_.Run("SYST:ERR?")) != "0,\"No error\"";)
      errors.push_back(error);
    return errors;
  }

  Lines calls;
  ModuleInfoBlock channelA{};

 private:
  std::vector<CommandRow> Rows() {
    std::vector<CommandRow> rows = CommonCommandRows(channelA);
    const auto log = [this](std::string name) {
      return [this, name](RemoteCall&) { calls.push_back(name); };
    };
    std::vector<CommandRow> own = {
        {"CHANnel<1-2>:IMPairments:ATTenuation",
         {NumberParameter(0, 60)},
         [this](RemoteCall& call) {
           calls.push_back("att " + std::to_string(call.Suffix()) + " " +
                           std::to_string(call.Number(0)));
         }},
        {"CHANnel<1-2>:IMPairments:ATTenuation?",
         {},
         [](RemoteCall& call) { call.Respond("att" + std::to_string(call.Suffix())); }},
        {"CHANnel<1-2>:IMPairments:NOISe[:STATe]",
         {BooleanParameter()},
         [this](RemoteCall& call) {
           calls.push_back("noise " + std::to_string(call.Suffix()) +
                           (call.Boolean(0) ? " on" : " off"));
         }},
        {"CHANnel<1-2>:IMPairments:NOISe:LEVel", {NumberParameter(-70, 0)}, log("level")},
        {"MODE",
         {ChoiceParameter({"PSTN", "VF2", "VF24", "VF4", "LL4"})},
         [this](RemoteCall& call) { calls.push_back("mode " + std::to_string(call.Choice(0))); }},
        {"MODE?", {}, [](RemoteCall& call) { call.Respond("PSTN"); }},
        {"CONFiguration:LOAD",
         {StringParameter()},
         [this](RemoteCall& call) { calls.push_back("load " + call.Text(0)); }},
        {"RELay:DIRect",
         {IntegerParameter(0, 255), IntegerParameter(0, 255)},
         [this](RemoteCall& call) {
           calls.push_back("relay " + std::to_string(call.Integer(0)) + "," +
                           std::to_string(call.Integer(1)));
         }},
        {"MEASure:LEVel?",
         {ChoiceParameter({"MINimum", "MAXimum"})},
         [](RemoteCall& call) { call.Respond(call.Choice(0) == 0 ? "-70" : "0"); }},
        {"FAIL",
         {},
         [](RemoteCall& call) {
           call.Respond("unsent");
           call.Fail(ScpiError::kExecutionError, "the module did not answer");
         }},
        {"FAIL?", {}, [](RemoteCall& call) { call.Fail(ScpiError::kExecutionError); }},
    };
    rows.insert(rows.end(), own.begin(), own.end());
    return rows;
  }

  CommandTable table_;
  ScpiSession session_;
};

struct SessionCase {
  const char* name;
  Lines lines;
  Lines responses;
  Lines calls;
  Lines errors = {};
};
void PrintTo(const SessionCase& row, std::ostream* out) { *out << row.name; }

class SessionTest : public ::testing::TestWithParam<SessionCase> {};

TEST_P(SessionTest, RunsTheLines) {
  SessionRig rig;
  EXPECT_EQ(rig.Run(GetParam().lines), GetParam().responses);
  EXPECT_EQ(rig.calls, GetParam().calls);
  EXPECT_EQ(rig.Errors(), GetParam().errors);
}

const std::string kUndefined = "-113,\"Undefined header\"";

INSTANTIATE_TEST_SUITE_P(
    Headers, SessionTest,
    ::testing::Values(
        SessionCase{"ShortForm", {"CHAN1:IMP:ATT 20"}, {"-"}, {"att 1 20.000000"}},
        SessionCase{
            "LongForm", {"CHANNEL2:IMPAIRMENTS:ATTENUATION 20"}, {"-"}, {"att 2 20.000000"}},
        SessionCase{"AnyLetterCase", {"chan2:Imp:aTTenuation 1.5"}, {"-"}, {"att 2 1.500000"}},
        SessionCase{"SuffixLeftOutIsOne", {"CHAN:IMP:ATT?"}, {"att1"}, {}},
        SessionCase{"SuffixOnTheLongForm", {"CHANNEL2:IMP:ATT?"}, {"att2"}, {}},
        SessionCase{"SuffixOutOfRange",
                    {"CHAN3:IMP:ATT?", "CHAN0:IMP:ATT?"},
                    {"-", "-"},
                    {},
                    {"-114,\"Header suffix out of range\"", "-114,\"Header suffix out of range\""}},
        SessionCase{"HugeSuffix",
                    {"CHAN99999999999999999999:IMP:ATT?"},
                    {"-"},
                    {},
                    {"-114,\"Header suffix out of range\""}},
        SessionCase{"SuffixWhereNoneIsTaken", {"MODE1?"}, {"-"}, {}, {kUndefined}},
        SessionCase{"NeitherShortNorLong",
                    {"CHANN1:IMP:ATT?", "CHAN1:IMPAIR:ATT?"},
                    {"-", "-"},
                    {},
                    {kUndefined, kUndefined}},
        SessionCase{"OptionalNodeLeftOutOrGiven",
                    {"CHAN1:IMP:NOIS ON", "CHAN1:IMP:NOIS:STAT OFF", "CHAN1:IMP:NOISE:STATE 1"},
                    {"-", "-", "-"},
                    {"noise 1 on", "noise 1 off", "noise 1 on"}},
        SessionCase{"ErrorQueueWithOrWithoutNext",
                    {"BOGUS", "SYST:ERR:NEXT?", "syst:err?"},
                    {"-", kUndefined, "0,\"No error\""},
                    {}},
        SessionCase{"QueryOfACommandOnlyHeader",
                    {"*CLS?", "CHAN1:IMP:NOIS?"},
                    {"-", "-"},
                    {},
                    {kUndefined, kUndefined}},
        SessionCase{"CommandOfAQueryOnlyHeader", {"*IDN"}, {"-"}, {}, {kUndefined}},
        SessionCase{"TooManyNodes", {"CHAN1:IMP:ATT:MAX 5"}, {"-"}, {}, {kUndefined}},
        SessionCase{"PathContinuesAfterSemicolon",
                    {"CHAN2:IMP:ATT 3;NOIS ON;ATT?", "CHAN2:IMP:NOIS:LEV -40;STAT ON"},
                    {"att2", "-"},
                    {"att 2 3.000000", "noise 2 on", "level", "noise 2 on"}},
        SessionCase{"PathIsTheLastHeadersNodes",
                    {"CHAN2:IMP:NOIS:LEV -40;ATT?"},
                    {"-"},
                    {"level"},
                    {kUndefined}},
        SessionCase{"ColonResetsThePath",
                    {"CHAN2:IMP:ATT 3;:CHAN1:IMP:ATT?"},
                    {"att1"},
                    {"att 2 3.000000"}},
        SessionCase{"FullHeaderAfterSemicolonIsRelative",
                    {"CHAN2:IMP:ATT 3;CHAN1:IMP:ATT 4"},
                    {"-"},
                    {"att 2 3.000000"},
                    {kUndefined}},
        SessionCase{"CommonCommandsKeepThePath",
                    {"CHAN2:IMP:ATT 3;*CLS;ATT?"},
                    {"att2"},
                    {"att 2 3.000000"}},
        SessionCase{"EveryLineStartsAtTheRoot",
                    {"CHAN2:IMP:ATT 3", "MODE?"},
                    {"-", "PSTN"},
                    {"att 2 3.000000"}},
        SessionCase{
            "QueriesAnswerInOneLine", {"MODE?;*OPC?;:CHAN2:IMP:ATT?"}, {"PSTN;1;att2"}, {}}),
    [](const auto& info) { return std::string(info.param.name); });

INSTANTIATE_TEST_SUITE_P(
    Parameters, SessionTest,
    ::testing::Values(
        SessionCase{"RangeEndsAreIn",
                    {"CHAN1:IMP:ATT 0;ATT 60;ATT 6E1"},
                    {"-"},
                    {"att 1 0.000000", "att 1 60.000000", "att 1 60.000000"}},
        SessionCase{
            "OutOfRangeChangesNothing",
            {"CHAN1:IMP:ATT 60.01", "CHAN1:IMP:ATT -1e-9"},
            {"-", "-"},
            {},
            {"-222,\"Data out of range;parameter 1\"", "-222,\"Data out of range;parameter 1\""}},
        SessionCase{"BeyondTheDoubleRange",
                    {"CHAN1:IMP:ATT 1e999"},
                    {"-"},
                    {},
                    {"-222,\"Data out of range;parameter 1\""}},
        SessionCase{"Missing",
                    {"CHAN1:IMP:ATT", "RELAY:DIR 5"},
                    {"-", "-"},
                    {},
                    {"-109,\"Missing parameter;parameter 1 is missing\"",
                     "-109,\"Missing parameter;parameter 2 is missing\""}},
        SessionCase{"NotAllowed",
                    {"CHAN1:IMP:ATT 1,2", "*IDN? 1"},
                    {"-", "-"},
                    {},
                    {"-108,\"Parameter not allowed;the command takes 1 parameter(s)\"",
                     "-108,\"Parameter not allowed;the command takes 0 parameter(s)\""}},
        SessionCase{
            "NumberWanted",
            {"CHAN1:IMP:ATT MAX", "CHAN1:IMP:ATT \"20\""},
            {"-", "-"},
            {},
            {"-104,\"Data type error;parameter 1\"", "-104,\"Data type error;parameter 1\""}},
        SessionCase{"IntegersRoundHalfAwayFromZero", {"RELAY:DIR 2.5,0.49"}, {"-"}, {"relay 3,0"}},
        SessionCase{"IntegerRangeAfterRounding",
                    {"RELAY:DIR 255.4,0", "RELAY:DIR 255.5,0"},
                    {"-", "-"},
                    {"relay 255,0"},
                    {"-222,\"Data out of range;parameter 1\""}},
        SessionCase{"Booleans",
                    {"CHAN1:IMP:NOIS on;NOIS OFF;NOIS 1;NOIS 0"},
                    {"-"},
                    {"noise 1 on", "noise 1 off", "noise 1 on", "noise 1 off"}},
        SessionCase{"NotBooleans",
                    {"CHAN1:IMP:NOIS 2", "CHAN1:IMP:NOIS YES", "CHAN1:IMP:NOIS 'ON'"},
                    {"-", "-", "-"},
                    {},
                    {"-224,\"Illegal parameter value;parameter 1\"",
                     "-224,\"Illegal parameter value;parameter 1\"",
                     "-104,\"Data type error;parameter 1\""}},
        SessionCase{"Choices",
                    {"MODE PSTN", "mode vf24", "MODE LL4"},
                    {"-", "-", "-"},
                    {"mode 0", "mode 2", "mode 4"}},
        SessionCase{
            "ChoiceShortAndLongForms", {"MEAS:LEV? MIN", "MEAS:LEV? maximum"}, {"-70", "0"}, {}},
        SessionCase{
            "NotAChoice",
            {"MODE VF3", "MEAS:LEV? MINI", "MODE 2", "MODE \"PSTN\""},
            {"-", "-", "-", "-"},
            {},
            {"-224,\"Illegal parameter value;parameter 1\"",
             "-224,\"Illegal parameter value;parameter 1\"", "-104,\"Data type error;parameter 1\"",
             "-104,\"Data type error;parameter 1\""}},
        SessionCase{"Strings",
                    {"CONF:LOAD \"a.ini\";LOAD 'b''s.ini'"},
                    {"-"},
                    {"load a.ini", "load b's.ini"}},
        SessionCase{
            "StringWanted", {"CONF:LOAD a"}, {"-"}, {}, {"-104,\"Data type error;parameter 1\""}}),
    [](const auto& info) { return std::string(info.param.name); });

INSTANTIATE_TEST_SUITE_P(
    Errors, SessionTest,
    ::testing::Values(
        SessionCase{"AnErrorEndsTheLine",
                    {"MODE PSTN;CHAN1:IMP:ATT 99;:MODE VF2;*OPC?"},
                    {"-"},
                    {"mode 0"},
                    {"-222,\"Data out of range;parameter 1\""}},
        SessionCase{"SyntaxErrorAfterUnitsThatRan",
                    {"MODE?;MODE VF2;MODE PSTN,"},
                    {"PSTN"},
                    {"mode 1"},
                    {"-102,\"Syntax error;a parameter is missing after ',' (character 26)\""}},
        SessionCase{"AFailedCommandQueuesItsError",
                    {"FAIL", "FAIL?;*OPC?", "*OPC?;FAIL?"},
                    {"-", "-", "1"},
                    {},
                    {"-200,\"Execution error;the module did not answer\"",
                     "-200,\"Execution error\"", "-200,\"Execution error\""}},
        SessionCase{"ResetIsRefused",
                    {"*RST"},
                    {"-"},
                    {},
                    {"-200,\"Execution error;*RST is not available: a script does not reset the "
                     "operator's hardware state\""}},
        SessionCase{"ClearEmptiesTheQueue", {"BOGUS", "MODE X", "*CLS"}, {"-", "-", "-"}, {}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(SessionStatusTest, EventStatusRegisterHasTheBitOfEachErrorClassUntilRead) {
  SessionRig rig;
  EXPECT_EQ(rig.Run({"*ESR?"}), Lines{"0"});
  rig.Run({"BOGUS", "*OPC"});
  EXPECT_EQ(rig.Run({"*ESR?", "*ESR?"}), (Lines{"33", "0"}));  // command error, complete
  rig.Run({"CHAN1:IMP:ATT 99"});
  EXPECT_EQ(rig.Run({"*ESR?"}), Lines{"16"});  // execution error
  rig.Run({"FAIL", "MODE,"});
  EXPECT_EQ(rig.Run({"*CLS;*ESR?"}), Lines{"0"});
  EXPECT_EQ(rig.Errors(), Lines{});
}

TEST(SessionStatusTest, AFullQueueKeepsTheOldestAndEndsInOverflow) {
  SessionRig rig;
  for (size_t i = 0; i < ScpiStatus::kErrorQueueCapacity + 5; ++i)
    rig.Run({i < 3 ? "CHAN1:IMP:ATT 99" : "BOGUS"});
  const Lines errors = rig.Errors();
  ASSERT_EQ(errors.size(), ScpiStatus::kErrorQueueCapacity);
  EXPECT_EQ(errors.front(), "-222,\"Data out of range;parameter 1\"");
  EXPECT_EQ(errors[ScpiStatus::kErrorQueueCapacity - 2], kUndefined);
  EXPECT_EQ(errors.back(), "-350,\"Queue overflow\"");
}

TEST(SessionStatusTest, IdentificationNamesTheSerialNumberOfChannelAsModule) {
  SessionRig rig;
  const std::string version(kProgramVersion);
  EXPECT_EQ(rig.Run({"*IDN?"}), Lines{"Orbex,Mirel,0," + version});  // not identified yet
  rig.channelA[20] = 0x40;                                           // 40000, little-endian
  rig.channelA[21] = 0x9C;
  EXPECT_EQ(rig.Run({"*IDN?"}), Lines{"Orbex,Mirel,40000," + version});
}

TEST(CommandTableTest, RefusesMalformedPatterns) {
  for (const char* pattern :
       {"", "?", "*", "CHAN::MOD?", ":CHAN", "CHAN:", "CHAN<1>:MOD?", "CHAN<2-1>", "CHAN<1-2",
        "SYST[:ERR", "SYST:ERR[]", "*IDN:X?", "MODE PSTN", "MO-DE"}) {
    EXPECT_THROW(CommandTable({{pattern, {}, [](RemoteCall&) {}}}), std::invalid_argument)
        << pattern;
  }
  EXPECT_THROW(CommandTable({{"MODE", {}, nullptr}}), std::invalid_argument);
}

}  // namespace
}  // namespace mirel::remote
