// Conversion between the program's UTF-8 text and code page 1251, the encoding of the files the
// program shares with its users (protocol, configuration and characteristic files).
#pragma once

#include <string>
#include <string_view>

namespace mirel {

// Characters that code page 1251 lacks, and bytes that are not valid UTF-8 (each byte of a broken
// sequence), become '?'.
std::string Utf8ToCp1251(std::string_view utf8);

// Every byte has a character; the one unassigned byte 0x98 maps to U+0098 so that any byte string
// survives the round trip through UTF-8 unchanged.
std::string Cp1251ToUtf8(std::string_view cp1251);

}  // namespace mirel
