// The IEEE 488.2 common commands and the commands every SCPI instrument has, as command rows (*RST
// and *LRN?, which work on the program's state, are the program's rows, remote/program_commands.h):
//   *IDN?  Orbex,Mirel,<serial number of channel A's module, 0 before it was identified>,<version>
//   *TST?  the self-test's code (ModuleSelfTest)
//   *CLS   empties the error queue and clears the event status register and the OPERation and
//          QUEStionable event registers
//   *ESR?  the event status register (read and cleared); *ESE <0-255>, *ESE? its enable mask
//   *STB?  the status byte (remote/scpi_status.h); *SRE <0-255>, *SRE? its enable mask (bit 6
//          ignored)
//   *OPC   sets operation complete in the register; *OPC? answers 1
//   *WAI   nothing to wait for
//   SYSTem:ERRor[:NEXT]?   the oldest error, -113,"Undefined header"; 0,"No error" when none
//   SYSTem:ERRor:ALL?      every error, oldest first, separated by ','
//   SYSTem:ERRor:COUNt?    how many errors the queue holds
//   SYSTem:VERSion?        1999.0, the SCPI version the commands follow
//   STATus:OPERation[:EVENt]?, STATus:QUEStionable[:EVENt]?   the event register, read and cleared
//   STATus:OPERation:CONDition?, STATus:QUEStionable:CONDition?   the device's conditions
//                          (remote/device_status.h)
//   STATus:OPERation:ENABle <0-65535>, :ENABle?, the same under QUEStionable: the enable masks;
//                          :PTRansition, :PTRansition?, :NTRansition, :NTRansition? the transition
//                          filters (which rises and falls of a condition are events; bit 15 of
//                          every mask is always 0)
//   STATus:PRESet          both registers: enable 0, every rise and no fall an event
// Commands run one at a time in order and each has finished, with its module commands, when it
// returns, so *OPC, *OPC? and *WAI find every earlier command complete.
//
// Thread safety: the rows run on the session's thread; channelA is read and selfTest called there.
#pragma once

#include <functional>
#include <vector>

#include "link/module_link.h"
#include "remote/command_table.h"

namespace mirel::remote {

// selfTest: the code *TST? answers.
std::vector<CommandRow> CommonCommandRows(const ModuleInfoBlock& channelA,
                                          std::function<int()> selfTest);

// The self-test of the modules: 0 when both are present (identified and not lost since) and hold
// their DSR line on; else bit 0 (1) for channel A's module and bit 1 (2) for channel B's that
// fails. Reads the modem lines only, so it disturbs no exchange. User-interface thread.
int ModuleSelfTest(ModuleLink& link);

}  // namespace mirel::remote
