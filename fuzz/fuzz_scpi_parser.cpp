// Feeds arbitrary bytes, cut into lines as the server cuts them, to the program-message parser and
// to a session with rows of every parameter kind (numbers with units among them) and the status
// commands, the device's conditions changing between the lines, and checks that nothing depends on
// how the bytes were split, that no answer holds a line end and that the error queue stays bounded.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "remote/common_commands.h"
#include "remote/device_status.h"
#include "remote/line_framer.h"
#include "remote/scpi_parser.h"
#include "remote/scpi_session.h"
#include "remote/scpi_units.h"

namespace {

using namespace mirel::remote;

const mirel::ModuleInfoBlock kChannelA{};

std::vector<CommandRow> Rows() {
  std::vector<CommandRow> rows = CommonCommandRows(kChannelA, [] { return 3; });
  const auto answer = [](RemoteCall& call) { call.Respond(std::to_string(call.Suffix())); };
  rows.push_back({"CHANnel<1-2>:IMPairments:ATTenuation", {NumberParameter(0, 60)}, answer});
  rows.push_back({"CHANnel<1-2>:IMPairments:ATTenuation?", {}, answer});
  rows.push_back({"CHANnel<1-2>:LINE", {WithUnitOfKey("Line_km", SingleParameter(0, 16))}, answer});
  rows.push_back({"CHANnel<1-2>:LINE?", {}, answer});
  rows.push_back({"CHANnel<1-2>:HARMonic:FREQuency",
                  {WithUnitOfKey("Harm_Hz", SingleParameter(40, 4000))},
                  answer});
  rows.push_back({"CHANnel<1-2>:IMPairments:NOISe[:STATe]?", {BooleanParameter()}, answer});
  rows.push_back({"CHANnel<1-2>:IMPairments:DELay", {SingleParameter(0.016f, 1.015f)}, answer});
  rows.push_back(
      {"MODE", {ChoiceParameter({"PSTN", "VF2", "VF24", "VF4", "LL4"})}, [](RemoteCall&) {}});
  rows.push_back({"CONFiguration:LOAD?", {StringParameter()}, [](RemoteCall& call) {
                    call.Respond(QuotedString(call.Text(0)));
                  }});
  rows.push_back({"RELay:DIRect",
                  {IntegerParameter(0, 255), IntegerParameter(0, 255)},
                  [](RemoteCall& call) { call.Fail(ScpiError::kExecutionError, "no module"); }});
  return rows;
}

const CommandTable kTable(Rows());

// Makes the language's special bytes and words common, whatever the input generator favours:
// separators, number forms, unit suffixes, MIN/MAX/DEF and the headers of the status commands.
void Spread(uint8_t byte, std::string& input) {
  static constexpr std::string_view kTokens[] = {
      "\n",    "\r",   ";",     ":",     ",",    "?",     "*",    "\"",   "'",    " ",
      "1",     ".",    "e",     "-",     "[",    "]",     "#H",   "#B",   "#Q",   "7A",
      "MIN",   "MAX",  "DEF",   "ON",    " DB",  "DBM",   "KHZ",  "MS",   "KM",   "M",
      "/S",    "PCT",  "CHAN1", "LINE",  "ATT",  "IMP",   "HARM", "FREQ", "MODE", "SYST",
      "ERR",   "ALL",  "COUN",  "VERS",  "STAT", "OPER",  "QUES", "COND", "ENAB", "PRES",
      "*STB?", "*SRE", "*ESE",  "*TST?", "*CLS", "*ESR?", "*OPC", "PSTN", "PTR",  "NTR"};
  if (byte < std::size(kTokens)) {
    input += kTokens[byte];
  } else {
    input.push_back(static_cast<char>(byte));
  }
}

// Every answer of the input's lines, each session's queue emptied after each line; after each
// line a condition of the device, chosen by the line, changes.
std::vector<std::string> Answers(std::string_view input, size_t step) {
  DeviceStatus device;
  ScpiSession session(kTable, device, "127.0.0.1:1");
  LineFramer framer(256);
  std::vector<std::string> answers;
  const auto run = [&](std::string line) {
    ParseProgramMessage(line);
    answers.push_back(session.Run(line).value_or("-"));
    if (session.Status().ErrorCount() > ScpiStatus::kErrorQueueCapacity) std::abort();
    answers.push_back(session.Status().NextError());
    const auto condition = static_cast<DeviceCondition>(line.size() % 5);
    if (line.size() % 2 == 0) {
      device.Set(condition);
    } else {
      device.Clear(condition);
    }
  };
  for (size_t start = 0; start < input.size(); start += step)
    framer.Feed(input.substr(start, step), run, [&] { answers.push_back("overrun"); });
  return answers;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string input;
  for (size_t i = 0; i < size; ++i) Spread(data[i], input);
  const std::vector<std::string> whole = Answers(input, input.size() + 1);
  for (const std::string& answer : whole)
    if (answer.find('\n') != std::string::npos) std::abort();
  if (Answers(input, size == 0 ? 1 : 1 + data[0] % 7) != whole) std::abort();
  return 0;
}
