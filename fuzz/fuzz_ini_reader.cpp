// Arbitrary bytes as an initialisation file: parsing, look-ups and edits never crash, and an
// edited file reads back the value that was set. The number and text conversions of the readers
// get the same bytes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "platform/cp1251.h"
#include "platform/ini_file.h"
#include "platform/number_text.h"

namespace {

// Pieces that make the random bytes look like a file, so that the parser sees sections, keys,
// comments, quotes and every kind of line end.
constexpr std::string_view kPieces[] = {
    "[", "]", "=", ";", "\r\n", "\n", "\r", " ",    "\t",   "\"",       "'",  "S",
    "s", "K", "k", "1", "-",    ".",  "e",  "\xC0", "\xFF", "\xD0\xAF", "\0", "\x1A",
};

std::string Assemble(const uint8_t* data, size_t size) {
  std::string text;
  for (size_t i = 0; i < size; ++i) text += kPieces[data[i] % std::size(kPieces)];
  return text;
}

void Check(const std::string& bytes) {
  const mirel::IniFile file(bytes);
  for (const char* section : {"S", "s", "", "S S"}) {
    for (const char* key : {"K", "k", "KK", ""}) {
      if (const auto value = file.Find(section, key)) {
        mirel::ParseDecimal(*value);
        mirel::ParseInteger(*value);
      }
    }
  }
  const auto edited = file.WithValue("S", "K", "12.5");
  if (!edited || mirel::IniFile(*edited).Find("s", "k") != "12.5") std::abort();
  const auto added = file.WithValue("New", "Key", "x");
  if (!added || mirel::IniFile(*added).Find("NEW", "KEY") != "x") std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string raw(reinterpret_cast<const char*>(data), size);
  Check(raw);
  Check(Assemble(data, size));
  const std::string utf8 = mirel::Cp1251ToUtf8(raw);
  if (mirel::Utf8ToCp1251(utf8) != raw) std::abort();
  mirel::Utf8ToCp1251(raw);
  mirel::ParseDecimal(raw);
  mirel::ParseInteger(raw);
  return 0;
}
