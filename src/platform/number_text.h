// Number text of the configuration files: the readers' conversions and locale-independent
// printf-style formatting.
//
// Thread safety: every function may be called from any thread.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace mirel {

// The decimal number the text begins with: leading white space, an optional sign, digits with an
// optional point, an optional exponent ("e" or "E", optional sign, digits). Text that does not
// begin with such a number gives 0; so do "nan", "inf" and hexadecimal text. Converted in double
// precision and then rounded to single precision; beyond the single range the result is infinite.
float ParseDecimal(std::string_view text);

// The integer the text begins with: leading white space, an optional sign, decimal digits; the rest
// is ignored and no digits give 0. The arithmetic is 32-bit and wraps, so "4294967292" gives -4.
int32_t ParseInteger(std::string_view text);

// snprintf-style formatting with the point as decimal separator, whatever locale the process set.
std::string FormatC(const char* format, ...) __attribute__((format(printf, 1, 2)));

}  // namespace mirel
