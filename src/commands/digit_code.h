// The 4-bit codes of the dial characters, used for stored telephone numbers and dialled digits.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace mirel {

// The character of each code, indexed by the code: 'D' is 0, '1'...'9' are 1...9, '0' is 10.
inline constexpr std::string_view kDialCharacters = "D1234567890*#ABC";

inline constexpr int16_t kNoDigitCode = -1;

// The code of a dial character, or kNoDigitCode for a character that has none (letters are
// accepted in capitals only).
constexpr int16_t DigitCode(char character) {
  const auto position = kDialCharacters.find(character);
  return position == std::string_view::npos ? kNoDigitCode : static_cast<int16_t>(position);
}

// The dial character of a code 0...15, or '\0' for any other value.
constexpr char DigitCharacter(int code) {
  return code >= 0 && code < static_cast<int>(kDialCharacters.size()) ? kDialCharacters[code]
                                                                      : '\0';
}

// The dial characters of the first count codes; a code without a character is left out.
inline std::string DialText(const int16_t* codes, int count) {
  std::string text;
  for (int i = 0; i < count; ++i) {
    if (const char character = DigitCharacter(codes[i])) text.push_back(character);
  }
  return text;
}

}  // namespace mirel
