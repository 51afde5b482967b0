// The program's remote commands: every row a client can run, the common commands included.
// Rows read and change the program's state, so they run on the user-interface thread only.
//
//   PROTocol:LAST? <n>     the last n protocol lines (1 to kMaxProtocolLines; fewer when the
//                          protocol holds fewer), oldest first, each as shown in the protocol
//                          window, as quoted strings separated by commas
//   CHANnel<1-2>:MODule?   present (1 or 0), hardware code, serial number, firmware version,
//                          modification year, month, day, calibration year, month, day
//   CHANnel<1-2>:RELay?    the relay code last sent to the channel's module
//   EXCHange:STATe?        the exchange states of both lines, A first
//   MODE PSTN|VF2|VF24|VF4|LL4, MODE?
//                          the operating mode, entered as by its menu item (-221 while control
//                          mode is on)
//   CONFiguration:LOAD "<file>", CONFiguration:SAVE "<file>"
//                          the configuration menu's read-all and save-all, the file chosen by the
//                          command instead of the file dialog: a plain name of a regular file of
//                          the working folder ending in .ini, never a symbolic link (else -224 and
//                          nothing is read or written); a load of a missing file is -256. A load
//                          checks the whole file first: one that fails a check is refused with -200
//                          and the check's message, and nothing is applied; the program goes on.
//                          The protocol records the client.
//   *RST                   the client's collected settings discarded, control mode off, then the
//                          working configuration as the start-up read it, loaded as CONF:LOAD
//                          loads a file (the status registers and the error queue stay)
//   *LRN?                  the program message that brings back the settings in force:
//                          :CONT:OFF;:MODE <mode>, every setting of the blocks on the mode's panel
//                          with their APPLy (remote/setting_rows.h), then the connection of control
//                          mode in force (remote/control_rows.h)
// and every channel setting (remote/setting_rows.h) and the control modes (remote/control_rows.h).
// Rows that act call the operator actions (actions/actions.h) that the window's menu items and
// block buttons call, and answer their results (remote/action_results.h).
#pragma once

#include <vector>

#include "mainwindow/tform1.h"
#include "remote/command_table.h"

namespace mirel::remote {

inline constexpr int kMaxProtocolLines = 1000;

std::vector<CommandRow> ProgramCommandRows(TForm1& window);

}  // namespace mirel::remote
