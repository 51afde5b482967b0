// Unit suffixes of numeric parameters (IEEE 488.2 suffix program data, SCPI units).
//
// A unit is written as SCPI writes it, in upper case: DB, DBM, DB/S, S, HZ, PCT, DEG, M, V. S, HZ,
// M and V take the SI prefixes EX, PE, T, G, MA (mega), K, M (milli), U, N, P, F, A ("MS", "KHZ",
// "KM"); MHZ is megahertz, as IEEE 488.2 reads it. The other units take no prefix. Letter case
// does not matter.
//
// Thread safety: plain functions; any thread.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "remote/command_table.h"

namespace mirel::remote {

// The number, given with the suffix, expressed in unit (both as above: "500","MS","S" gives 0.5;
// "4","KM","KM" gives 4; "500","M","KM" gives 0.5). Nothing when the suffix names no unit, or a
// unit of another quantity than unit.
std::optional<double> InUnit(double number, std::string_view suffix, std::string_view unit);

// The unit that a configuration key's ending names: _dB DB, _dBm DBM, _dB_s DB/S, _s S, _Hz HZ,
// _percent PCT, _degree DEG, _km KM, _V V; empty (no suffix allowed) for any other key.
std::string UnitOfKey(std::string_view key);

// The parameter of a setting stored under key, with the unit its key names.
ParameterSpec WithUnitOfKey(std::string_view key, ParameterSpec spec);

}  // namespace mirel::remote
