// Feeds the program's own command rows, on the main window's core with two emulated modules,
// lines built from the input: each a header of the program's rows (setting, query, apply, abort,
// pending, mode, load, save, reset, learn, test point, direct relay control) with parameter data
// chosen by the input, so that values, files and orders that no table of cases holds reach the
// handlers through the operator's dialogs. Checks that no answer holds a line end, that the error
// queue stays bounded and that the learnt program (*LRN?) runs again without an error. The window
// lives for the run, in a folder of its own.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>

#include "support/remote_window.h"
#include "support/temp_dir.h"
#include "support/working_configuration.h"

namespace {

using mirel::remote::ScpiStatus;

constexpr std::string_view kHeaders[] = {
    "CHAN1:IMP:ATT",
    "CHAN2:IMP:ATT:HIT:DUR",
    "CHAN1:IMP:NOIS:STAT",
    "CHAN2:IMP:HARM",
    "CHAN1:IMP:PULS:BURS",
    "CHAN2:IMP:DEL",
    "CHAN1:IMP:SECT",
    "CHAN2:IMP:SECT:FIL",
    "CHAN1:IMP:APPL",
    "CHAN2:IMP:APPL",
    "CHAN1:ATT:INP",
    "CHAN2:ATT:OUTP",
    "CHAN1:LINE",
    "CHAN2:LINE:APPL",
    "CHAN1:ATT:APPL",
    "CHAN2:HYBR",
    "CHAN1:HYBR",
    "CHAN1:STAT:FEED",
    "CHAN2:STAT:RING:HARM",
    "CHAN1:STAT:BUSY:PER",
    "CHAN2:STAT:NUMB",
    "CHAN1:STAT:FEED:INV",
    "CHAN1:STAT:APPL",
    "CHAN2:STAT:APPL",
    "CHAN1:IMP:APPL:ABOR",
    "CHAN2:LINE:APPL:ABOR",
    "CHAN1:STAT:PEND",
    "CHAN2:IMP:PEND",
    "*RST",
    "*LRN",
    "MODE",
    "CONF:SAVE",
    "CONF:LOAD",
    "EXCH:STAT",
    "CHAN1:REL",
    "CHAN2:MOD",
    "PROT:LAST",
    "SYST:ERR",
};
constexpr std::string_view kData[] = {
    "0",       "1",           "-1",         "0.016",        "1.5",        "4",
    "6",       "10",          "60",         "127",          "-80",        "99999",
    "1e39",    "-1e400",      "ON",         "OFF",          "PSTN",       "VF2",
    "VF24",    "VF4",         "LL4",        "'flat.cma'",   "'flat.cmd'", "'a.ini'",
    "'b.ini'", "'mirel.ini'", "'../a.ini'", "'/tmp/a.ini'", "'12#A'",     "''",
};

template <size_t N>
std::string_view Pick(const std::string_view (&items)[N], uint8_t byte) {
  return items[byte % N];
}

mirel::test::RemoteWindow& Program() {
  static mirel::test::TempDir folder;
  static const std::unique_ptr<mirel::test::RemoteWindow> program = [] {
    mirel::test::WriteFileBytes("mirel.ini", mirel::test::WorkingConfiguration("PSTN"));
    mirel::test::WriteFileBytes("flat.cma", "= flat\r\n300 6\r\n3400 6\r\n=\r\n");
    mirel::test::WriteFileBytes("flat.cmd", "= flat\r\n300 0\r\n3400 0\r\n=\r\n");
    auto rig = std::make_unique<mirel::test::RemoteWindow>();
    rig->Configure("mirel.ini");
    return rig;
  }();
  return *program;
}

}  // namespace

// Each input byte triple is one line of one unit: its header, then a query, no parameter, one or
// two parameters.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  mirel::test::RemoteWindow& program = Program();
  for (size_t i = 0; i + 2 < size; i += 3) {
    std::string line(Pick(kHeaders, data[i]));
    switch (data[i + 2] % 4) {
      case 0:
        line += "?";
        break;
      case 1:
        break;
      case 2:
        line += " " + std::string(Pick(kData, data[i + 1]));
        break;
      default:
        line += " " + std::string(Pick(kData, data[i + 1])) + "," +
                std::string(Pick(kData, static_cast<uint8_t>(data[i + 2] >> 2)));
        break;
    }
    const std::string answer = program.Run(line);
    if (answer.find('\n') != std::string::npos) std::abort();
    if (program.session->Status().ErrorCount() > ScpiStatus::kErrorQueueCapacity) std::abort();
    program.session->Status().Clear();
  }
  // Whatever the lines left in force, the learnt program sets it again without an error.
  program.Run(program.Run("*LRN?"));
  if (program.session->Status().ErrorCount() != 0) std::abort();
  return 0;
}
