// Arbitrary bytes as a campaign file: the reader must never crash, and what it returns must hold
// together: a campaign with steps or errors, never both or neither; the bounds kept; every line
// number inside the file. Inputs whose first byte is odd are read as words of the file's language
// (directives, numbers, headers, quotes, comments, line ends), so that blocks and sweeps are
// reached without a coverage-guided fuzzer.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "campaign/campaign_reader.h"

namespace {

using namespace mirel::campaign;

constexpr std::string_view kWords[] = {
    "WAIT ",
    "REPEAT ",
    "SWEEP ",
    "END",
    "end ",
    "\n",
    "\r\n",
    " ",
    "\t",
    "#",
    "\"",
    "'",
    "0",
    "1",
    "2",
    "-2.5",
    "0.1",
    "1e3",
    "1000",
    "+3",
    "1,5",
    "x",
    "CHAN1:IMP:ATT ",
    "CHAN1:IMP:APPL",
    "MODE VF4",
    "FOO ",
    "\xD0\xA2",
    "\xFF",
    ";",
    "WAIT 0\n",
    "REPEAT 2\n",
    "SWEEP CHAN1:IMP:ATT 0 60 20\n",
};

// Refuses unknown headers and attenuations above 50, as a command table would.
std::optional<std::string> Validate(std::string_view line) {
  if (line.rfind("FOO", 0) == 0) return "Undefined header";
  if (line.rfind("CHAN1:IMP:ATT 60", 0) == 0) return "Data out of range";
  return std::nullopt;
}

void Check(bool condition) {
  if (!condition) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string text;
  if (size > 0 && (data[0] & 1) != 0) {
    for (size_t i = 1; i < size; ++i) text += kWords[data[i] % std::size(kWords)];
  } else {
    text.assign(reinterpret_cast<const char*>(data), size);
  }
  const ReadResult result = ReadCampaign(text, Validate);

  int lines = 1;
  for (const char c : text) lines += c == '\n' ? 1 : 0;
  Check(result.errors.empty() != result.campaign.steps.empty());
  for (const CampaignError& error : result.errors) Check(error.line >= 0 && error.line <= lines);
  Check(result.campaign.steps.size() <= kMaxSteps);
  size_t commands = 0;
  for (size_t i = 0; i < result.campaign.steps.size(); ++i) {
    const Step& step = result.campaign.steps[i];
    commands += step.commands.size();
    Check(step.dwellMs >= 0 && step.dwellMs <= 1000000000);
    Check(step.waitLine > 0 || i + 1 == result.campaign.steps.size());
    for (const CommandLine& command : step.commands) {
      Check(command.line > 0 && command.line <= lines && !command.text.empty());
    }
  }
  Check(commands <= kMaxCommandLines);
  return 0;
}
