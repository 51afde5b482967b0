#include "dialogs/field_text.h"

#include <cmath>

#include "platform/number_text.h"

namespace mirel {
namespace {

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

float ParseTypedDecimal(std::string_view text) {
  std::string number(text);
  const auto comma = number.find(',');
  if (comma != std::string::npos) number[comma] = '.';
  return ParseDecimal(number);
}

uint32_t ParseHexadecimal(std::string_view text) {
  size_t pos = 0;
  while (pos < text.size() && (text[pos] == ' ' || (text[pos] >= '\t' && text[pos] <= '\r'))) {
    ++pos;
  }
  const bool prefix = text.size() - pos > 2 && text[pos] == '0' &&
                      (text[pos + 1] == 'x' || text[pos + 1] == 'X') &&
                      HexDigit(text[pos + 2]) >= 0;
  if (prefix) pos += 2;
  uint32_t value = 0;
  for (; pos < text.size() && HexDigit(text[pos]) >= 0; ++pos) {
    value = value * 16u + static_cast<uint32_t>(HexDigit(text[pos]));
  }
  return value;
}

std::string FormatDecimal(float value, int decimals) {
  // A float times a power of ten up to 10^4 is exact in extended precision, so a tie is seen
  // exactly.
  long double scale = 1;
  for (int i = 0; i < decimals; ++i) scale *= 10;
  const long double scaled = static_cast<long double>(value) * scale;
  if (scaled - std::floor(scaled) == 0.5L) {
    const long double away = scaled + std::copysign(0.5L, scaled);
    return FormatC("%.*Lf", decimals, away / scale);
  }
  return FormatC("%.*f", decimals, static_cast<double>(value));
}

std::vector<std::string> WithEachOf(std::string_view characters,
                                    const std::vector<std::string>& texts) {
  std::vector<std::string> results;
  results.reserve(characters.size() * texts.size());
  for (const std::string& text : texts) {
    for (const char replacement : characters) {
      std::string& result = results.emplace_back(text);
      for (char& c : result) {
        if (characters.find(c) != std::string_view::npos) c = replacement;
      }
    }
  }
  return results;
}

}  // namespace mirel
