/*
 * Checks the conversion between UTF-8 and Windows-1251 in both directions against bytes written
 * out by hand. Encoding can lose text, because characters without a code and malformed bytes
 * become question marks. Decoding loses nothing, since each of the 256 byte values encodes back to
 * itself.
 */
#include "platform/cp1251.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

namespace mirel {
namespace {

struct EncodeCase {
  const char* name;
  std::string utf8;
  std::string cp1251;
};

class Utf8ToCp1251Test : public testing::TestWithParam<EncodeCase> {};

TEST_P(Utf8ToCp1251Test, Encodes) { EXPECT_EQ(Utf8ToCp1251(GetParam().utf8), GetParam().cp1251); }

// A valid character without a code gives one question mark however long it is: the nine bytes of
// "日😀é" give three. Malformed input gives one for each byte, so the five overlong bytes give five.
// The row with the NUL passes the length 3, since a plain literal would end at the NUL.
INSTANTIATE_TEST_SUITE_P(
    Cases, Utf8ToCp1251Test,
    testing::Values(EncodeCase{"Ascii", "INI: 12.5 dB\r\n", "INI: 12.5 dB\r\n"},
                    EncodeCase{
                        "RussianLine", "Запуск программы Mirel",
                        "\xC7\xE0\xEF\xF3\xF1\xEA \xEF\xF0\xEE\xE3\xF0\xE0\xEC\xEC\xFB Mirel"},
                    EncodeCase{"AlphabetEnds", "АЯаяЁё", "\xC0\xDF\xE0\xFF\xA8\xB8"},
                    EncodeCase{"Symbols", "№€«»—\u00A0", "\xB9\x88\xAB\xBB\x97\xA0"},
                    EncodeCase{"UkrainianAndSerbian", "ЄІЇҐђџ", "\xAA\xB2\xAF\xA5\x90\x9F"},
                    EncodeCase{"NoCodeBecomesQuestionMark", "日😀é", "???"},
                    EncodeCase{"StrayContinuationByte", "a\x80z", "a?z"},
                    EncodeCase{"TruncatedAtEnd", "Я\xD0", "\xDF?"},
                    EncodeCase{"TruncatedBeforeAscii", "\xE2\x82z", "??z"},
                    EncodeCase{"Overlong", "\xC0\xAF\xE0\x80\xAF", "?????"},
                    EncodeCase{"Surrogate", "\xED\xA0\x80", "???"},
                    EncodeCase{"BeyondUnicode", "\xF4\x90\x80\x80", "????"},
                    EncodeCase{"InvalidLeadByte", "\xFF\xFE", "??"},
                    EncodeCase{"NulKept", std::string("a\0b", 3), std::string("a\0b", 3)}),
    [](const testing::TestParamInfo<EncodeCase>& info) { return info.param.name; });

TEST(Cp1251ToUtf8Test, DecodesLettersAndSymbols) {
  EXPECT_EQ(Cp1251ToUtf8("\xC0\xDF\xE0\xFF\xA8\xB8\xB9\x88\x97 ok"), "АЯаяЁё№€— ok");
}

// Every byte string survives CP1251 -> UTF-8 -> CP1251, including the unassigned byte 0x98.
TEST(Cp1251ToUtf8Test, EveryByteSurvivesTheRoundTrip) {
  std::string all;
  for (int byte = 0; byte < 256; ++byte) all += static_cast<char>(byte);
  const std::string utf8 = Cp1251ToUtf8(all);
  EXPECT_EQ(Utf8ToCp1251(utf8), all);
  // A second question mark would mean that some byte was decoded to a replacement.
  EXPECT_EQ(std::count(utf8.begin(), utf8.end(), '?'), 1);  // only the byte '?' itself
}

}  // namespace
}  // namespace mirel
