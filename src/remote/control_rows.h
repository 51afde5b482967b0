// The control (test-point) modes as remote commands:
//
//   CONTrol:POINt <item>   connects a test point, as its item of the control menus does; the item
//                          is its component name (T2AVF4, T2T3600A, ...); -221 in a mode the
//                          item is not allowed in
//   CONTrol:POINt?         the point item of the connection in force, MAN for a direct relay
//                          control, OFF while control mode is off (and after a connection that
//                          failed half-way: "Режим контроля выключен" then restores)
//   CONTrol:OFF            "Режим контроля выключен"
//   RELay:DIRect <codeA>,<codeB>
//                          "Нестандартное подключение" with both relay codes (0 to 255) entered and
//                          confirmed; only the codes that differ from those in force are sent
//
// Thread safety: the rows run on the user-interface thread.
#pragma once

#include <string>
#include <vector>

#include "actions/actions.h"
#include "remote/command_table.h"

namespace mirel::remote {

std::vector<CommandRow> ControlRows(Actions& actions);

// For *LRN?: the unit that ends control mode (":CONT:OFF"), and the unit that connects again what
// is connected now (";:CONT:POIN T2AVF4", ";:REL:DIR 106,48" with both relay codes in force), or
// nothing while control mode is off.
std::string ControlOffUnit();
std::string ConnectionProgram(const Actions& actions);

}  // namespace mirel::remote
