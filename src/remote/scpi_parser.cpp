#include "remote/scpi_parser.h"

#include <charconv>
#include <limits>

namespace mirel::remote {
namespace {

bool IsWhite(char c) {
  const auto byte = static_cast<unsigned char>(c);
  return byte <= 0x20 && byte != '\n';
}
bool IsLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsMnemonicCharacter(char c) { return IsLetter(c) || IsDigit(c) || c == '_'; }
// The characters of a unit suffix: letters, exponent digits and signs, and the '.' and '/' that
// join the units of a compound one ("DB/S").
bool IsSuffixCharacter(char c) {
  return IsLetter(c) || IsDigit(c) || c == '-' || c == '.' || c == '/';
}

// The value of a digit in the radix, or -1 when it is not one of its digits.
int DigitValue(char c, int radix) {
  int value = -1;
  if (IsDigit(c)) value = c - '0';
  if (c >= 'A' && c <= 'F') value = c - 'A' + 10;
  if (c >= 'a' && c <= 'f') value = c - 'a' + 10;
  return value < radix ? value : -1;
}

class Parser {
 public:
  explicit Parser(std::string_view text) : text_(text) {}

  ProgramMessage Parse() {
    ProgramMessage message;
    SkipWhite();
    while (!AtEnd()) {
      ProgramUnit unit;
      if (!Unit(unit)) break;
      message.units.push_back(std::move(unit));
      if (AtEnd()) break;
      ++at_;        // the ';' that ended the unit
      SkipWhite();  // a ';' before the end of the line is allowed
    }
    message.error = error_;
    message.errorDetail = std::move(detail_);
    return message;
  }

 private:
  bool Unit(ProgramUnit& unit) {
    if (Peek() == '*') {
      ++at_;
      unit.common = true;
      unit.header.emplace_back();
      if (!Mnemonic(unit.header.back())) return false;
    } else {
      if (Peek() == ':') {
        ++at_;
        unit.absolute = true;
      }
      do {
        unit.header.emplace_back();
        if (!Mnemonic(unit.header.back())) return false;
      } while (Take(':'));
    }
    unit.query = Take('?');
    if (AtEnd() || Peek() == ';') return true;
    if (!IsWhite(Peek())) return Fail("unexpected character after the header");
    SkipWhite();
    if (AtEnd() || Peek() == ';') return true;
    do {
      SkipWhite();
      unit.parameters.emplace_back();
      if (!Parameter(unit.parameters.back())) return false;
      SkipWhite();
    } while (Take(','));
    if (AtEnd() || Peek() == ';') return true;
    return Fail("expected ',', ';' or the end of the line");
  }

  bool Mnemonic(std::string& mnemonic) {
    if (AtEnd() || !IsLetter(Peek())) return Fail("a header mnemonic must begin with a letter");
    const size_t start = at_;
    while (!AtEnd() && IsMnemonicCharacter(Peek())) ++at_;
    mnemonic = text_.substr(start, at_ - start);
    return true;
  }

  bool Parameter(ProgramData& data) {
    if (AtEnd()) return Fail("a parameter is missing after ','");
    const char c = Peek();
    if (c == '"' || c == '\'') return String(data);
    if (c == '#') return NonDecimal(data);
    if (IsDigit(c) || c == '+' || c == '-' || c == '.') {
      if (!Number(data)) return false;
      Suffix(data);
      return true;
    }
    if (IsLetter(c)) {
      data.kind = ProgramData::Kind::kCharacter;
      const size_t start = at_;
      while (!AtEnd() && IsMnemonicCharacter(Peek())) ++at_;
      data.text = text_.substr(start, at_ - start);
      return true;
    }
    return Fail("a parameter must be a number, a name or a quoted string");
  }

  // Digits, a point and an exponent as IEEE 488.2 decimal numeric data (no blanks inside).
  bool Number(ProgramData& data) {
    data.kind = ProgramData::Kind::kNumber;
    const size_t start = at_;
    const bool negative = Peek() == '-';
    if (Peek() == '+' || Peek() == '-') ++at_;
    const size_t mantissa = at_;
    size_t digits = SkipDigits();
    if (Take('.')) digits += SkipDigits();
    if (digits == 0) return Fail("a number needs digits");
    if (Take('e') || Take('E')) {
      if (!Take('+')) Take('-');
      if (SkipDigits() == 0) return Fail("an exponent needs digits");
    }
    const std::string_view text = text_.substr(mantissa, at_ - mantissa);
    double value = 0;
    const auto [end, status] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (status == std::errc::result_out_of_range) value = std::numeric_limits<double>::infinity();
    data.number = negative ? -value : value;
    data.text = text_.substr(start, at_ - start);
    return true;
  }

  // A unit suffix after a decimal number: after optional white space, a letter or a '/' begins it.
  void Suffix(ProgramData& data) {
    size_t start = at_;
    while (start < text_.size() && IsWhite(text_[start])) ++start;
    if (start == text_.size() || !(IsLetter(text_[start]) || text_[start] == '/')) return;
    at_ = start;
    while (!AtEnd() && IsSuffixCharacter(Peek())) ++at_;
    data.suffix = text_.substr(start, at_ - start);
  }

  // "#H", "#B" or "#Q" and the digits of its radix: a number that is not negative.
  bool NonDecimal(ProgramData& data) {
    data.kind = ProgramData::Kind::kNumber;
    const size_t start = at_;
    ++at_;  // '#'
    int radix = 0;
    if (!AtEnd()) {
      const char letter = Peek();
      radix = letter == 'H' || letter == 'h'   ? 16
              : letter == 'B' || letter == 'b' ? 2
              : letter == 'Q' || letter == 'q' ? 8
                                               : 0;
    }
    if (radix == 0) return Fail("'#' must be followed by H, B or Q");
    ++at_;
    const size_t digits = at_;
    double value = 0;
    for (int digit = 0; !AtEnd() && (digit = DigitValue(Peek(), radix)) >= 0; ++at_)
      value = value * radix + digit;
    if (at_ == digits) return Fail("a non-decimal number needs digits");
    data.number = value;
    data.text = text_.substr(start, at_ - start);
    return true;
  }

  bool String(ProgramData& data) {
    data.kind = ProgramData::Kind::kString;
    const char quote = Peek();
    ++at_;
    for (;;) {
      if (AtEnd()) return Fail("a string is not closed");
      const char c = Peek();
      ++at_;
      if (c == quote && !Take(quote)) return true;
      data.text.push_back(c);
    }
  }

  size_t SkipDigits() {
    const size_t start = at_;
    while (!AtEnd() && IsDigit(Peek())) ++at_;
    return at_ - start;
  }
  void SkipWhite() {
    while (!AtEnd() && IsWhite(Peek())) ++at_;
  }
  bool Take(char c) {
    if (AtEnd() || Peek() != c) return false;
    ++at_;
    return true;
  }
  bool AtEnd() const { return at_ >= text_.size(); }
  char Peek() const { return text_[at_]; }

  bool Fail(const char* what) {
    error_ = ScpiError::kSyntaxError;
    detail_ = std::string(what) + " (character " + std::to_string(at_ + 1) + ")";
    return false;
  }

  std::string_view text_;
  size_t at_ = 0;
  ScpiError error_ = ScpiError::kNoError;
  std::string detail_;
};

}  // namespace

ProgramMessage ParseProgramMessage(std::string_view line) { return Parser(line).Parse(); }

}  // namespace mirel::remote
