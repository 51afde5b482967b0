#include "protocol/protocol_lines.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <ostream>
#include <string>
#include <vector>

namespace mirel {
namespace {

using Strings = std::vector<std::string>;

Strings All(const ProtocolLines& lines) { return {lines.begin(), lines.end()}; }

Strings Copies(const std::vector<std::string_view>& views) { return {views.begin(), views.end()}; }

struct StoreCase {
  const char* name;
  Strings lines;
  friend void PrintTo(const StoreCase& row, std::ostream* out) { *out << row.name; }
};

class ProtocolLinesTest : public testing::TestWithParam<StoreCase> {};

// Each line comes back byte for byte, by index, by iteration and as the last n, however long the
// lines around it are.
TEST_P(ProtocolLinesTest, GivesBackEveryLineAsAppended) {
  const Strings& expected = GetParam().lines;
  ProtocolLines lines;
  for (const std::string& line : expected) lines.Append(line);

  ASSERT_EQ(lines.size(), expected.size());
  EXPECT_EQ(lines.empty(), expected.empty());
  for (size_t i = 0; i < expected.size(); ++i) EXPECT_EQ(lines[i], expected[i]) << "line " << i;
  if (!expected.empty()) {
    EXPECT_EQ(lines.back(), expected.back());
  }
  EXPECT_EQ(All(lines), expected);

  for (const size_t count : {size_t{0}, size_t{1}, expected.size(), expected.size() + 5}) {
    const size_t kept = std::min(count, expected.size());
    EXPECT_EQ(Copies(lines.Last(count)),
              Strings(expected.end() - static_cast<long>(kept), expected.end()))
        << "last " << count;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ProtocolLinesTest,
    testing::Values(StoreCase{"none", {}},
                    StoreCase{"one", {"05.03.2000 14:07:09  Запуск программы Mirel"}},
                    StoreCase{"empty lines around others", {"", "a", "", "", "bc", ""}},
                    StoreCase{"Cyrillic and a stray byte",
                              {"ТЧ-A: Шум включён", "АЛ-B: Длина линии 0.5 км", "\xFF\xFE", "Ёё"}},
                    StoreCase{"line end and zero byte inside a line",
                              {"две\nстроки", std::string("a\0b", 3), "\r\n"}},
                    // The lines are kept in blocks of 1 MiB.
                    StoreCase{"a line longer than a block between short ones",
                              {"x", std::string(size_t{3} << 20, 'y'), "z", ""}},
                    StoreCase{"a block filled exactly, then an empty line",
                              {std::string((size_t{1} << 20) - 3, 'a'), "bcd", "", "e"}},
                    StoreCase{"a line that does not fit the rest of a block",
                              {std::string((size_t{1} << 20) - 2, 'a'), "bcd", "f"}}),
    [](const testing::TestParamInfo<StoreCase>& info) {
      std::string name = info.param.name;
      for (char& c : name)
        if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
      return name;
    });

// Many lines: the offsets stay right as the buffers grow and move.
TEST(ProtocolLinesGrowthTest, HundredThousandLinesReadBackInOrder) {
  ProtocolLines lines;
  constexpr int kCount = 100000;
  for (int i = 0; i < kCount; ++i) lines.Append("строка " + std::to_string(i));
  ASSERT_EQ(lines.size(), static_cast<size_t>(kCount));
  int i = 0;
  for (const std::string_view line : lines) {
    ASSERT_EQ(line, "строка " + std::to_string(i)) << "line " << i;
    ++i;
  }
  EXPECT_EQ(Copies(lines.Last(2)), (Strings{"строка 99998", "строка 99999"}));
}

}  // namespace
}  // namespace mirel
