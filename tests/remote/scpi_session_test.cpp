// Program messages run against a command table: header forms and paths, parameter checks (unit
// suffixes, non-decimal numbers, MIN/MAX/DEF, booleans) and the error each fault queues, the
// "? MIN" queries, the common commands, the error queue and the status registers.
#include "remote/scpi_session.h"

#include <gtest/gtest.h>

#include <ostream>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/number_text.h"
#include "program_version.h"
#include "remote/common_commands.h"
#include "remote/scpi_units.h"

namespace mirel::remote {
namespace {

using Lines = std::vector<std::string>;

// Rows of every parameter kind; each call is logged as the header's own text and its values.
class SessionRig {
 public:
  SessionRig() : table(Rows()), session_(table, device, "127.0.0.1:50000") {}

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
  DeviceStatus device;
  int selfTestCode = 0;
  CommandTable table;

 private:
  std::vector<CommandRow> Rows() {
    std::vector<CommandRow> rows = CommonCommandRows(channelA, [this] { return selfTestCode; });
    const auto log = [this](std::string name) {
      return [this, name](RemoteCall&) { calls.push_back(name); };
    };
    // A setting stored under key: logs "<key> <value>"; its query answers "<key>?".
    const auto setting = [this, &rows](const char* header, const char* key, ParameterSpec spec) {
      rows.push_back({header, {WithUnitOfKey(key, std::move(spec))}, [this, key](RemoteCall& call) {
                        calls.push_back(FormatC("%s %g", key, call.Number(0)));
                      }});
      rows.push_back({std::string(header) + "?", {}, [key](RemoteCall& call) {
                        call.Respond(std::string(key) + "?");
                      }});
    };
    setting("DELay", "SimDelay_s", SingleParameter(0.016f, 1.015f));
    setting("FREQuency", "Harm_Hz", SingleParameter(40, 4000));
    setting("LINE", "Line_km", SingleParameter(0, 16));
    setting("RISE", "AttLinPlus_dB_s", SingleParameter(0, 2000));
    setting("LEVel", "Noise_2_dBm", SingleParameter(-67, 0));
    setting("FEED", "DC_V", SingleParameter(-80, 80));
    setting("HARMonics", "Ring_percent", SingleParameter(2, 6));
    setting("JITTer", "Jitter_degree", SingleParameter(0, 45));
    setting("SECTions", "FormFiltr_N", SingleParameter(0, 12));
    std::vector<CommandRow> own = {
        {"CHANnel<1-2>:IMPairments:ATTenuation",
         {WithUnitOfKey("AttValue_dB", NumberParameter(0, 60))},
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
        SessionCase{"NumberWanted",
                    {"CHAN1:IMP:ATT MAXI", "CHAN1:IMP:ATT \"20\"", "CHAN1:IMP:ATT ON"},
                    {"-", "-", "-"},
                    {},
                    {"-104,\"Data type error;parameter 1\"", "-104,\"Data type error;parameter 1\"",
                     "-104,\"Data type error;parameter 1\""}},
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
        SessionCase{"NumbersAsBooleansRoundToAnInteger",
                    {"CHAN1:IMP:NOIS 2;NOIS 0.49;NOIS 0.5;NOIS -0.5;NOIS -3;NOIS #H0;NOIS #B1"},
                    {"-"},
                    {"noise 1 on", "noise 1 off", "noise 1 on", "noise 1 on", "noise 1 on",
                     "noise 1 off", "noise 1 on"}},
        SessionCase{
            "NotBooleans",
            {"CHAN1:IMP:NOIS YES", "CHAN1:IMP:NOIS 'ON'", "CHAN1:IMP:NOIS 1 V"},
            {"-", "-", "-"},
            {},
            {"-224,\"Illegal parameter value;parameter 1\"", "-104,\"Data type error;parameter 1\"",
             "-138,\"Suffix not allowed;parameter 1\""}},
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

const std::string kSuffixNotAllowed = "-138,\"Suffix not allowed;parameter 1\"";

INSTANTIATE_TEST_SUITE_P(
    Numbers, SessionTest,
    ::testing::Values(
        SessionCase{"TheSettingsUnit",
                    {"CHAN1:IMP:ATT 20 DB;ATT 20dB;ATT 20", "LEV -40 dBm;RISE 2 DB/S;JITT 45 DEG",
                     "HARM 2 PCT;FEED -48 V"},
                    {"-", "-", "-"},
                    {"att 1 20.000000", "att 1 20.000000", "att 1 20.000000", "Noise_2_dBm -40",
                     "AttLinPlus_dB_s 2", "Jitter_degree 45", "Ring_percent 2", "DC_V -48"}},
        SessionCase{"PrefixesScaleIntoTheUnit",
                    {"DEL 0.5 S;DEL 500 MS;DEL 500ms;DEL 16000 US",
                     "FREQ 1 KHZ;FREQ 1000 Hz;FREQ 0.001 MHZ;FREQ 0.001 MAHZ",
                     "LINE 4 KM;LINE 500 M;LINE 4;LINE 16000 M", "FEED 48000 MV"},
                    {"-", "-", "-", "-"},
                    {"SimDelay_s 0.5", "SimDelay_s 0.5", "SimDelay_s 0.5", "SimDelay_s 0.016",
                     "Harm_Hz 1000", "Harm_Hz 1000", "Harm_Hz 1000", "Harm_Hz 1000", "Line_km 4",
                     "Line_km 0.5", "Line_km 4", "Line_km 16", "DC_V 48"}},
        SessionCase{
            "TheRangeHoldsInTheUnit",
            {"FREQ 5 KHZ", "LINE 17000 M", "DEL 15 MS"},
            {"-", "-", "-"},
            {},
            {"-222,\"Data out of range;parameter 1\"", "-222,\"Data out of range;parameter 1\"",
             "-222,\"Data out of range;parameter 1\""}},
        SessionCase{"AnotherUnitIsNotAllowed",
                    {"CHAN1:IMP:ATT 20 HZ", "CHAN1:IMP:ATT 20 KDB", "DEL 1 XS", "RISE 2 DB",
                     "LINE 4 KMS", "HARM 2 %", "FREQ 1 HZ/S"},
                    {"-", "-", "-", "-", "-", "-", "-"},
                    {},
                    {kSuffixNotAllowed, kSuffixNotAllowed, kSuffixNotAllowed, kSuffixNotAllowed,
                     kSuffixNotAllowed,
                     "-102,\"Syntax error;expected ',', ';' or the end of the line (character 8)\"",
                     kSuffixNotAllowed}},
        SessionCase{"NoUnitNoSuffix",
                    {"SECT 3 PCT", "RELAY:DIR 5 V,0", "RELAY:DIR 5,#H7A S"},
                    {"-", "-", "-"},
                    {},
                    {kSuffixNotAllowed, kSuffixNotAllowed,
                     "-102,\"Syntax error;expected ',', ';' or the end of the line (character "
                     "18)\""}},
        SessionCase{"NonDecimal",
                    {"RELAY:DIR #H7A,#B101", "RELAY:DIR #Q377,#hFF", "RELAY:DIR #H100,0"},
                    {"-", "-", "-"},
                    {"relay 122,5", "relay 255,255"},
                    {"-222,\"Data out of range;parameter 1\""}},
        SessionCase{"MinimumMaximumDefault",
                    {"CHAN1:IMP:ATT MIN;ATT MAXIMUM;ATT def", "RELAY:DIR MAX,MIN",
                     "DEL MIN;DEL DEF;DEL MAX", "FREQ DEF;HARM DEF"},
                    {"-", "-", "-", "-"},
                    {"att 1 0.000000", "att 1 60.000000", "att 1 0.000000", "relay 255,0",
                     "SimDelay_s 0.016", "SimDelay_s 0.016", "SimDelay_s 1.015", "Harm_Hz 40",
                     "Ring_percent 2"}},
        SessionCase{"QueriesOfTheRange",
                    {"CHAN2:IMP:ATT? MIN;ATT? MAX;ATT? DEFAULT", "DEL? MIN;DEL? MAX;DEL?",
                     "*SRE? MAX;*ESE? MIN", "RELAY:DIR? MAX"},
                    {"0;60;0", "0.016;1.015;SimDelay_s?", "255;0", "-"},
                    {},
                    {kUndefined}},
        SessionCase{
            "RangeQueryNeedsANumericSetter",
            {"MODE? MIN", "CHAN1:IMP:ATT? 5", "CHAN1:IMP:ATT? MINI", "CONF:LOAD? MIN"},
            {"-", "-", "-", "-"},
            {},
            {"-108,\"Parameter not allowed;the command takes 0 parameter(s)\"",
             "-108,\"Parameter not allowed;the command takes 0 parameter(s)\"",
             "-108,\"Parameter not allowed;the command takes 0 parameter(s)\"", kUndefined}}),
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

// The status byte after the lines, with the device's conditions set before them.
struct StatusByteCase {
  const char* name;
  std::vector<DeviceCondition> conditions;
  Lines lines;
  std::string query;  // the last line
  std::string answer;
};
void PrintTo(const StatusByteCase& row, std::ostream* out) { *out << row.name; }

class StatusByteTest : public ::testing::TestWithParam<StatusByteCase> {};

TEST_P(StatusByteTest, SumsUpTheRegisters) {
  SessionRig rig;
  for (const DeviceCondition condition : GetParam().conditions) rig.device.Set(condition);
  rig.Run(GetParam().lines);
  EXPECT_EQ(rig.Run({GetParam().query}), Lines{GetParam().answer});
}

using enum DeviceCondition;

INSTANTIATE_TEST_SUITE_P(
    Bits, StatusByteTest,
    ::testing::Values(
        StatusByteCase{"Nothing", {}, {}, "*STB?", "0"},
        StatusByteCase{"ErrorQueueNotEmpty", {}, {"BOGUS"}, "*STB?", "4"},
        StatusByteCase{"ErrorQueueRead", {}, {"BOGUS", "SYST:ERR?"}, "*STB?", "0"},
        StatusByteCase{"EventStatusNotEnabled", {}, {"*OPC"}, "*STB?", "0"},
        StatusByteCase{"EventStatusEnabled", {}, {"*ESE 1;*OPC"}, "*STB?", "32"},
        StatusByteCase{"EventStatusReadClearsIt", {}, {"*ESE 1;*OPC", "*ESR?"}, "*STB?", "0"},
        StatusByteCase{"MessageAvailable", {}, {}, "*OPC?;*STB?;*STB?", "1;16;16"},
        StatusByteCase{
            "MasterSummaryOfEnabledBits", {}, {"*SRE 36;*ESE 1;*OPC", "BOGUS"}, "*STB?", "100"},
        StatusByteCase{"MasterSummaryNeedsAnEnabledBit", {}, {"*SRE 32", "BOGUS"}, "*STB?", "4"},
        StatusByteCase{"MessageAvailableInTheMaster", {}, {"*SRE 16"}, "*OPC?;*STB?", "1;80"},
        StatusByteCase{"QuestionableNotEnabled", {kModuleLostA}, {}, "*STB?", "0"},
        StatusByteCase{"QuestionableEnabled", {kModuleLostA}, {"STAT:QUES:ENAB 512"}, "*STB?", "8"},
        StatusByteCase{
            "QuestionableOtherBitEnabled", {kModuleLostA}, {"STAT:QUES:ENAB 1024"}, "*STB?", "0"},
        StatusByteCase{"QuestionableRead",
                       {kPowerFailed},
                       {"STAT:QUES:ENAB 2048", "STAT:QUES?"},
                       "*STB?",
                       "0"},
        StatusByteCase{"OperationEnabled",
                       {kCampaignRunning},
                       {"STAT:OPER:ENAB 256;*SRE 128"},
                       "*STB?",
                       "192"},
        StatusByteCase{
            "ClearEndsEveryEvent",
            {kCampaignRunning, kModuleCommandFailed},
            {"*ESE 255;*SRE 255;STAT:OPER:ENAB 256;:STAT:QUES:ENAB 4096;*OPC", "BOGUS", "*CLS"},
            "*STB?",
            "0"},
        StatusByteCase{"PresetEndsTheEnables",
                       {kCampaignRunning, kModuleLostB},
                       {"STAT:OPER:ENAB 256;:STAT:QUES:ENAB 1024;:STAT:PRES"},
                       "*STB?",
                       "0"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(SessionStatusTest, EventRegistersLatchTheRiseOfAConditionUntilRead) {
  SessionRig rig;
  rig.device.Set(DeviceCondition::kModuleLostB);
  rig.device.Set(DeviceCondition::kModuleCommandFailed);
  EXPECT_EQ(rig.Run({"STAT:QUES:COND?;:STAT:QUES?;:STAT:QUES:EVEN?;:STAT:QUES:COND?"}),
            Lines{"5120;5120;0;5120"});
  rig.device.Clear(DeviceCondition::kModuleCommandFailed);
  EXPECT_EQ(rig.Run({"STAT:QUES:COND?;:STAT:QUES?"}), Lines{"1024;0"});  // a fall latches nothing
  rig.device.Set(DeviceCondition::kModuleLostB);                         // already set: no rise
  rig.device.Set(DeviceCondition::kModuleCommandFailed);
  rig.device.Clear(DeviceCondition::kModuleCommandFailed);
  EXPECT_EQ(rig.Run({"STAT:QUES?;:STAT:QUES:COND?"}), Lines{"4096;1024"});  // kept after its end
  rig.device.Set(DeviceCondition::kCampaignRunning);
  EXPECT_EQ(rig.Run({"STAT:OPER:COND?;:STAT:OPER?;:STAT:OPER?;:STAT:QUES?"}), Lines{"256;256;0;0"});

  // A client that connects later sees the conditions, not the rises before it.
  ScpiSession later(rig.table, rig.device, "127.0.0.1:50001");
  EXPECT_EQ(later.Run("STAT:QUES:COND?;:STAT:QUES?;:STAT:OPER?"), "1024;0;0");
  rig.device.Set(DeviceCondition::kPowerFailed);
  EXPECT_EQ(later.Run("STAT:QUES?"), "2048");
  EXPECT_EQ(rig.Run({"STAT:QUES?"}), Lines{"2048"});
}

TEST(SessionStatusTest, TransitionFiltersChooseTheChangesThatAreEvents) {
  SessionRig rig;
  EXPECT_EQ(rig.Run({"STAT:OPER:PTR?;NTR?;:STAT:QUES:PTR?;NTR?"}), Lines{"32767;0;32767;0"});
  rig.Run({"STAT:OPER:PTR 0;NTR 256;ENAB 256;*SRE 128"});  // the end of a campaign
  rig.device.Set(DeviceCondition::kCampaignRunning);
  EXPECT_EQ(rig.Run({"*STB?;:STAT:OPER?"}), Lines{"0;0"});
  rig.device.Clear(DeviceCondition::kCampaignRunning);
  EXPECT_EQ(rig.Run({"*STB?;:STAT:OPER?;:STAT:OPER:COND?"}), Lines{"192;256;0"});
  rig.Run({"STAT:OPER:PTR 256;NTR 256"});  // both
  rig.device.Set(DeviceCondition::kCampaignRunning);
  EXPECT_EQ(rig.Run({"STAT:OPER?"}), Lines{"256"});
  rig.Run({"STAT:PRES"});
  EXPECT_EQ(rig.Run({"STAT:OPER:PTR?;NTR?;ENAB?"}), Lines{"32767;0;0"});
}

TEST(SessionStatusTest, EnableMasksKeepTheirBitsOnly) {
  SessionRig rig;
  EXPECT_EQ(rig.Run({"*SRE?;*ESE?;:STAT:OPER:ENAB?;:STAT:QUES:ENAB?"}), Lines{"0;0;0;0"});
  EXPECT_EQ(rig.Run({"*SRE 255;*SRE?", "*ESE #HFF;*ESE?", "STAT:OPER:ENAB 65535;ENAB?",
                     "STAT:QUES:ENAB #H8200;ENAB?"}),
            (Lines{"191", "255", "32767", "512"}));
  EXPECT_EQ(rig.Run({"*SRE 256", "*ESE -1", "STAT:QUES:ENAB 65536"}), (Lines{"-", "-", "-"}));
  EXPECT_EQ(rig.Errors(), Lines(3, "-222,\"Data out of range;parameter 1\""));
  EXPECT_EQ(rig.Run({"*CLS;*SRE?;*ESE?;:STAT:OPER:ENAB?"}), Lines{"191;255;32767"});
  EXPECT_EQ(rig.Run({"STAT:PRES;OPER:ENAB?;:STAT:QUES:ENAB?;*SRE?"}), Lines{"0;0;191"});
}

TEST(SessionStatusTest, TheWholeErrorQueueAndItsCount) {
  SessionRig rig;
  EXPECT_EQ(rig.Run({"SYST:ERR:COUN?", "SYST:ERR:ALL?"}), (Lines{"0", "0,\"No error\""}));
  rig.Run({"BOGUS", "CHAN1:IMP:ATT 99", "MODE,"});
  EXPECT_EQ(rig.Run({"SYST:ERR:COUNT?", "SYSTEM:ERROR:ALL?", "SYST:ERR:COUN?"}),
            (Lines{"3",
                   kUndefined + ",-222,\"Data out of range;parameter 1\",-102,\"Syntax "
                                "error;unexpected character after the header (character 5)\"",
                   "0"}));
  EXPECT_EQ(rig.Errors(), Lines{});
}

TEST(SessionStatusTest, VersionAndSelfTest) {
  SessionRig rig;
  EXPECT_EQ(rig.Run({"SYST:VERS?", "*TST?"}), (Lines{"1999.0", "0"}));
  rig.selfTestCode = 2;
  EXPECT_EQ(rig.Run({"*TST?"}), Lines{"2"});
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
