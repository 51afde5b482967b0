// The syntax of program messages: headers, queries, parameters of every kind (unit suffixes and
// non-decimal numbers among them), ';' between units, and the syntax errors that end a message
// after the units before them.
#include "remote/scpi_parser.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

namespace mirel::remote {
namespace {

// A unit as one text: '*' or ':' before the header, '?' after it, then each parameter as
// N(number), N(number suffix), C(character data) or S(string).
std::string Render(const ProgramUnit& unit) {
  std::string text = unit.common ? "*" : unit.absolute ? ":" : "";
  for (size_t i = 0; i < unit.header.size(); ++i) text += (i ? ":" : "") + unit.header[i];
  if (unit.query) text += "?";
  for (const ProgramData& data : unit.parameters) {
    switch (data.kind) {
      case ProgramData::Kind::kNumber: {
        char number[32];
        std::snprintf(number, sizeof(number), "%g", data.number);
        text += " N(" + std::string(number) + (data.suffix.empty() ? "" : " " + data.suffix) + ")";
        break;
      }
      case ProgramData::Kind::kCharacter:
        text += " C(" + data.text + ")";
        break;
      case ProgramData::Kind::kString:
        text += " S(" + data.text + ")";
        break;
    }
  }
  return text;
}

struct ParseCase {
  const char* name;
  std::string line;
  std::vector<std::string> units;  // rendered
  ScpiError error = ScpiError::kNoError;
};
void PrintTo(const ParseCase& row, std::ostream* out) { *out << row.name; }

class ParseTest : public ::testing::TestWithParam<ParseCase> {};

TEST_P(ParseTest, GivesTheUnitsAndTheError) {
  const ProgramMessage message = ParseProgramMessage(GetParam().line);
  std::vector<std::string> units;
  for (const ProgramUnit& unit : message.units) units.push_back(Render(unit));
  EXPECT_EQ(units, GetParam().units);
  EXPECT_EQ(message.error, GetParam().error) << message.errorDetail;
  EXPECT_EQ(message.errorDetail.empty(), GetParam().error == ScpiError::kNoError);
}

constexpr ScpiError kSyntax = ScpiError::kSyntaxError;

INSTANTIATE_TEST_SUITE_P(
    Rows, ParseTest,
    ::testing::Values(
        ParseCase{"Empty", "", {}}, ParseCase{"Blanks", " \t\r ", {}},
        ParseCase{"CommonQuery", "*IDN?", {"*IDN?"}}, ParseCase{"CommonCommand", "*cls", {"*cls"}},
        ParseCase{"Compound", "CHAN1:MOD?", {"CHAN1:MOD?"}},
        ParseCase{"Absolute", ":SYST:ERR:NEXT?", {":SYST:ERR:NEXT?"}},
        ParseCase{"Character", "MODE PSTN", {"MODE C(PSTN)"}},
        ParseCase{"Integer", "PROT:LAST? 5", {"PROT:LAST? N(5)"}},
        ParseCase{"Negative", "CHAN1:IMP:NOIS:LEV -40", {"CHAN1:IMP:NOIS:LEV N(-40)"}},
        ParseCase{"PointAndPlus", "X +1.5", {"X N(1.5)"}},
        ParseCase{"LeadingPoint", "X .5", {"X N(0.5)"}},
        ParseCase{"TrailingPoint", "X 2.", {"X N(2)"}},
        ParseCase{"Exponent", "X -2.5E-3", {"X N(-0.0025)"}},
        ParseCase{"LowerExponent", "X 1e+2", {"X N(100)"}},
        ParseCase{"BeyondDouble", "X 1e400,-1e400", {"X N(inf) N(-inf)"}},
        ParseCase{"DoubleQuoted", "CONF:LOAD \"a b.ini\"", {"CONF:LOAD S(a b.ini)"}},
        ParseCase{"SingleQuoted", "CONF:LOAD 'x.ini'", {"CONF:LOAD S(x.ini)"}},
        ParseCase{"DoubledQuote", "S \"say \"\"hi\"\"\"", {"S S(say \"hi\")"}},
        ParseCase{"OtherQuoteInside", "S 'it''s \"ok\"'", {"S S(it's \"ok\")"}},
        ParseCase{"EmptyString", "S \"\"", {"S S()"}},
        ParseCase{"Utf8InString", "S \"Шум\"", {"S S(Шум)"}},
        ParseCase{"SeveralParameters", "RELAY:DIR 12 , 34,ON", {"RELAY:DIR N(12) N(34) C(ON)"}},
        ParseCase{"Chain",
                  "*CLS;CHAN1:IMP:ATT 20; NOIS:LEV -40 ;:MODE?",
                  {"*CLS", "CHAN1:IMP:ATT N(20)", "NOIS:LEV N(-40)", ":MODE?"}},
        ParseCase{"TrailingSemicolon", "*OPC?;", {"*OPC?"}},
        ParseCase{"UnderscoreAndDigits", "A_1:B2C3?", {"A_1:B2C3?"}},
        ParseCase{"ControlCharactersAreBlanks", "MODE\x01PSTN", {"MODE C(PSTN)"}},
        ParseCase{"Suffix", "X 20dB,-40 dBm", {"X N(20 dB) N(-40 dBm)"}},
        ParseCase{"SuffixAfterExponent", "X 1.5e3Hz;Y .5 MS", {"X N(1500 Hz)", "Y N(0.5 MS)"}},
        ParseCase{"CompoundSuffix", "X 2 DB/S", {"X N(2 DB/S)"}},
        ParseCase{"SuffixBeforeBlanks", "X 4 km , 1", {"X N(4 km) N(1)"}},
        ParseCase{"Hexadecimal", "X #H7A,#hff,#H0", {"X N(122) N(255) N(0)"}},
        ParseCase{"Binary", "X #B1010,#b1", {"X N(10) N(1)"}},
        ParseCase{"Octal", "X #Q17,#q777", {"X N(15) N(511)"}},
        ParseCase{"LongHexadecimal", "X #H10000000000000000", {"X N(1.84467e+19)"}},
        ParseCase{"StarAlone", "*", {}, kSyntax}, ParseCase{"ColonAlone", ":", {}, kSyntax},
        ParseCase{"DoubleColon", "CHAN1::MOD?", {}, kSyntax},
        ParseCase{"TrailingColon", "CHAN1:", {}, kSyntax},
        ParseCase{"ColonAfterStar", "*:IDN?", {}, kSyntax},
        ParseCase{"HeaderBeginsWithDigit", "1CHAN", {}, kSyntax},
        ParseCase{"CommaWithoutBlank", "MODE,PSTN", {}, kSyntax},
        ParseCase{"TextAfterQuery", "*IDN?x", {}, kSyntax},
        ParseCase{"TwoQueryMarks", "*IDN??", {}, kSyntax},
        ParseCase{"EmptyUnit", "*CLS;;*OPC?", {"*CLS"}, kSyntax},
        ParseCase{"LeadingSemicolon", ";*IDN?", {}, kSyntax},
        ParseCase{"MissingComma", "RELAY:DIR 1 2", {}, kSyntax},
        ParseCase{"ParameterAfterComma", "RELAY:DIR 1,", {}, kSyntax},
        ParseCase{"EmptyParameter", "RELAY:DIR 1,,2", {}, kSyntax},
        ParseCase{"SignAlone", "X -", {}, kSyntax}, ParseCase{"PointAlone", "X .", {}, kSyntax},
        ParseCase{"ExponentWithoutDigits", "X 1e", {}, kSyntax},
        ParseCase{"TwoPoints", "X 1.2.3", {}, kSyntax},
        ParseCase{"RadixWithoutDigits", "X #H", {}, kSyntax},
        ParseCase{"UnknownRadix", "X #D12", {}, kSyntax},
        ParseCase{"DigitBeyondTheRadix", "X #B102", {}, kSyntax},
        ParseCase{"HexadecimalWithSuffix", "X #H1F DB", {}, kSyntax},
        ParseCase{"SignedHexadecimal", "X -#H1F", {}, kSyntax},
        ParseCase{"BlockData", "X #15hello", {}, kSyntax},
        ParseCase{"OpenString", "CONF:LOAD \"x.ini", {}, kSyntax},
        ParseCase{"WrongClosingQuote", "CONF:LOAD \"x.ini'", {}, kSyntax},
        ParseCase{
            "ErrorAfterGoodUnits", "*CLS;MODE PSTN;CHAN1:$", {"*CLS", "MODE C(PSTN)"}, kSyntax}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace mirel::remote
