// The IEEE 488.2 common commands and the error queue's query, as command rows:
//   *IDN?  Orbex,Mirel,<serial number of channel A's module, 0 before it was identified>,<version>
//   *RST   refused with an execution error: a script does not reset the operator's hardware
//   *CLS   empties the error queue and clears the event status register
//   *ESR?  the event status register (read and cleared)
//   *OPC   sets operation complete in the register; *OPC? answers 1
//   *WAI   nothing to wait for
//   SYSTem:ERRor[:NEXT]?  the oldest error, -113,"Undefined header"; 0,"No error" when none
// Commands run one at a time in order and each has finished, with its module commands, when it
// returns, so *OPC, *OPC? and *WAI find every earlier command complete.
//
// Thread safety: the rows run on the session's thread; channelA is read there.
#pragma once

#include <vector>

#include "link/module_link.h"
#include "remote/command_table.h"

namespace mirel::remote {

std::vector<CommandRow> CommonCommandRows(const ModuleInfoBlock& channelA);

}  // namespace mirel::remote
