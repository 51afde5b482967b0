// The syntax of one program message (one line from a client, without its line end): program
// message units separated by ';', each a header with an optional '?' and its parameters.
//
//   header      "*IDN" (a common command) or mnemonics joined by ':' ("CHAN1:MOD"); a leading
//               ':' makes the header absolute (it starts at the root of the command tree)
//   parameters  after white space, separated by ','; decimal numbers ("-40", "1.5", ".5e-3"),
//               each optionally followed by a unit suffix, with or without white space before it
//               ("20 dB", "500ms", "2 DB/S"); non-decimal numbers "#H7A", "#B1010", "#Q17"
//               (hexadecimal, binary, octal; no sign, point or suffix); character data ("ON",
//               "PSTN"); strings in double or single quotes (a doubled quote stands for one)
//
// White space is any byte 0x00-0x20 but the line feed (IEEE 488.2). The parser only checks the
// syntax; what a header means, which parameters it takes and what a suffix means is the command
// table's business.
// Pure: no I/O; never fails on any input.
//
// Thread safety: a plain function; any thread.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "remote/scpi_error.h"

namespace mirel::remote {

struct ProgramData {
  enum class Kind { kNumber, kCharacter, kString };
  Kind kind = Kind::kNumber;
  double number = 0;   // kNumber: the value (infinite when beyond the double range)
  std::string text;    // kNumber, kCharacter: as written; kString: the contents without the quotes
  std::string suffix;  // kNumber: the unit suffix as written ("dB", "ms"); empty for none
};

struct ProgramUnit {
  bool common = false;              // a '*' command; header holds its one mnemonic without the '*'
  bool absolute = false;            // the header began with ':'
  std::vector<std::string> header;  // the mnemonics as written, suffixes included ("CHAN1")
  bool query = false;
  std::vector<ProgramData> parameters;
};

struct ProgramMessage {
  // The units up to the first syntax error, in order.
  std::vector<ProgramUnit> units;
  // kNoError, or the syntax error that ended the message after units.
  ScpiError error = ScpiError::kNoError;
  std::string errorDetail;  // where the error was found
};

ProgramMessage ParseProgramMessage(std::string_view line);

}  // namespace mirel::remote
