// The texts of the dialogs' edit boxes: what an operator's text reads as, and how a value is
// shown.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace mirel {

// The decimal number a text begins with, read as the configuration file reads numbers (text that
// is not a number reads as 0), except that a decimal comma counts as the point: an operator
// whose desktop writes 12,5 means 12.5.
float ParseTypedDecimal(std::string_view text);

// The hexadecimal number a text begins with: leading blanks, an optional 0X or 0x prefix, then
// hexadecimal digits of either case; 32-bit, wrapping. Text without such digits reads as 0.
uint32_t ParseHexadecimal(std::string_view text);

// The value with that many decimals, as "%.<decimals>f" prints it, except that a value exactly
// halfway between two such texts is rounded away from zero (0.125 with two decimals is 0.13).
std::string FormatDecimal(float value, int decimals);

inline constexpr std::string_view kDecimalDigits = "0123456789";
inline constexpr std::string_view kHexadecimalDigits = "0123456789ABCDEF";

// Each text once for each of the characters, with every one of those characters in it replaced by
// that one. Whichever of the characters a font draws widest, one result is at least as wide as any
// text of the same shape ("-4000.0" gives "-0000.0" ... "-9999.9").
std::vector<std::string> WithEachOf(std::string_view characters,
                                    const std::vector<std::string>& texts);

}  // namespace mirel
