// The program's remote commands: every row a client can run, the common commands included.
// Rows read and change the program's state, so they run on the user-interface thread only.
//
//   PROTocol:LAST? <n>     the last n protocol lines (1 to kMaxProtocolLines; fewer when the
//                          protocol holds fewer), oldest first, each as shown in the protocol
//                          window, as quoted strings separated by commas
//   CHANnel<1-2>:MODule?   present (1 or 0), hardware code, serial number, firmware version,
//                          modification year, month, day, calibration year, month, day
#pragma once

#include <vector>

#include "mainwindow/tform1.h"
#include "remote/command_table.h"

namespace mirel::remote {

inline constexpr int kMaxProtocolLines = 1000;

std::vector<CommandRow> ProgramCommandRows(TForm1& window);

}  // namespace mirel::remote
