/*
 * Converts number text without depending on the process locale. The parsers walk the text with the
 * Skip helpers, which take a position and return the first one past what they skipped; decimals
 * then go to strtod, integers are summed digit by digit. Formatting switches the calling thread to
 * the C locale and back.
 */
#include "platform/number_text.h"

#include <locale.h>

#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <limits>

namespace mirel {
namespace {

// The white space that the C conversions skip.
bool IsSpace(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

size_t SkipSpace(std::string_view text, size_t pos) {
  while (pos < text.size() && IsSpace(text[pos])) ++pos;
  return pos;
}

size_t SkipDigits(std::string_view text, size_t pos) {
  while (pos < text.size() && IsDigit(text[pos])) ++pos;
  return pos;
}

size_t SkipSign(std::string_view text, size_t pos) {
  return pos < text.size() && (text[pos] == '+' || text[pos] == '-') ? pos + 1 : pos;
}

// The C locale, made once; uselocale() switches only the calling thread to it.
locale_t CLocale() {
  static const locale_t locale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
  return locale;
}

// Rounds to single precision; the smallest double that rounds to infinity is 2^128 - 2^103.
float ToSingle(double value) {
  // This is the midpoint between the largest float, 2^128 - 2^104, and 2^128. The range is tested
  // before the cast because converting a double beyond float's range is undefined.
  const double overflow = std::ldexp(1.0, 128) - std::ldexp(1.0, 103);
  if (std::fabs(value) >= overflow) {
    const float infinity = std::numeric_limits<float>::infinity();
    return std::signbit(value) ? -infinity : infinity;
  }
  return static_cast<float>(value);
}

}  // namespace

float ParseDecimal(std::string_view text) {
  const size_t begin = SkipSpace(text, 0);
  const size_t mantissa = SkipSign(text, begin);
  size_t end = SkipDigits(text, mantissa);
  bool anyDigit = end > mantissa;
  if (end < text.size() && text[end] == '.') {
    const size_t fraction = end + 1;
    end = SkipDigits(text, fraction);
    anyDigit = anyDigit || end > fraction;
  }
  if (!anyDigit) return 0.0f;
  if (end < text.size() && (text[end] == 'e' || text[end] == 'E')) {
    const size_t exponent = SkipSign(text, end + 1);
    const size_t exponentEnd = SkipDigits(text, exponent);
    // An exponent without digits is left out: "-.5e+x" keeps end at 3, so strtod gets "-.5".
    if (exponentEnd > exponent) end = exponentEnd;
  }
  // strtod reads exactly the validated number; a copy gives it the terminator it needs.
  const std::string number(text.substr(begin, end - begin));
  return ToSingle(strtod_l(number.c_str(), nullptr, CLocale()));
}

int32_t ParseInteger(std::string_view text) {
  size_t pos = SkipSpace(text, 0);
  const bool negative = pos < text.size() && text[pos] == '-';
  pos = SkipSign(text, pos);
  uint32_t value = 0;
  for (; pos < text.size() && IsDigit(text[pos]); ++pos) {
    value = value * 10u + static_cast<uint32_t>(text[pos] - '0');
  }
  // Negating as unsigned keeps the lowest value defined: "-2147483648" gives 2147483648u, whose
  // negation is the same bits, read as INT32_MIN.
  return static_cast<int32_t>(negative ? 0u - value : value);
}

std::string FormatC(const char* format, ...) {
  const locale_t previous = uselocale(CLocale());
  va_list args;
  va_start(args, format);
  va_list copy;
  // The measuring pass uses up its argument list, so the printing pass needs one of its own.
  va_copy(copy, args);
  const int length = std::vsnprintf(nullptr, 0, format, copy);
  va_end(copy);
  std::string out;
  if (length > 0) {
    out.resize(static_cast<size_t>(length));
    // The extra byte is the terminator, written over the string's own. A negative length, a
    // formatting error, leaves out empty.
    std::vsnprintf(out.data(), out.size() + 1, format, args);
  }
  va_end(args);
  // Restores the thread's earlier locale, so that the caller's later calls are unaffected.
  uselocale(previous);
  return out;
}

}  // namespace mirel
