// The characteristic-file names of the settings record: code page 1251, 39 characters.
#include "commands/file_names.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/cp1251.h"
#include "support/temp_dir.h"

namespace mirel {
namespace {

// A name of count characters: letters, then the extension.
std::string Name(const std::string& letter, int count) {
  // The count includes the four characters of ".cma", so count - 4 letters go in front. It counts
  // characters, not bytes: Name("ж", 39) is 35 two-byte letters plus 4, which makes 74 bytes of
  // UTF-8.
  std::string name;
  for (int i = 0; i < count - 4; ++i) name += letter;
  return name + ".cma";
}

struct NameCase {
  const char* name;
  // A std::string rather than a char pointer, because the Zero case has a null byte inside the
  // name.
  std::string utf8;
  bool fits;
};

class FileNameFieldTest : public testing::TestWithParam<NameCase> {};

TEST_P(FileNameFieldTest, HoldsWhatCodePage1251CanInThirtyNineCharacters) {
  const NameCase& c = GetParam();
  // The check and the setter are held to the same answer, so a caller may ask first and rely on
  // the set that follows.
  EXPECT_EQ(FitsFileNameField(c.utf8), c.fits);
  ChannelSettings record;
  // A known name goes in first, so that a refused set which cleared or half wrote the field would
  // show.
  ASSERT_TRUE(SetFileName(record.FormFiltrGrD_Name, "old.cmd"));
  EXPECT_EQ(SetFileName(record.FormFiltrGrD_Name, c.utf8), c.fits);
  if (c.fits) {
    EXPECT_EQ(std::string(record.FormFiltrGrD_Name), Utf8ToCp1251(c.utf8)) << "one byte each";
    EXPECT_EQ(FileNameText(record.FormFiltrGrD_Name), c.utf8);
  } else {
    EXPECT_EQ(FileNameText(record.FormFiltrGrD_Name), "old.cmd") << "unchanged";
  }
}

// The lengths 39 and 40 mark the limit for one-, two- and three-byte characters alike. The byte E6
// is ж in code page 1251 but a broken sequence in UTF-8, so it is refused. Zero passes its length
// of 7 explicitly, since a plain literal would end at the null byte.
INSTANTIATE_TEST_SUITE_P(Cases, FileNameFieldTest,
                         testing::Values(NameCase{"Latin39", Name("n", 39), true},
                                         NameCase{"Latin40", Name("n", 40), false},
                                         NameCase{"Russian39", Name("ж", 39), true},
                                         NameCase{"Russian40", Name("ж", 40), false},
                                         NameCase{"ThreeByteSymbols39", Name("№", 39), true},
                                         NameCase{"Empty", "", true},
                                         NameCase{"CharacterWithoutCode", "日本.cma", false},
                                         NameCase{"QuestionMarkItself", "a?.cma", true},
                                         NameCase{"NotUtf8", "\xE6.cma", false},
                                         NameCase{"Zero", std::string("a\0b.cma", 7), false}),
                         [](const testing::TestParamInfo<NameCase>& info) {
                           return info.param.name;
                         });

// The listing offers only names the record can hold.
TEST(CharacteristicFileListTest, LeavesOutNamesTheRecordCannotHold) {
  const test::TempDir folder;
  for (const std::string& name : {Name("ж", 39), Name("ж", 40), std::string("日本.cma"),
                                  std::string("flat.cma"), std::string("flat.cmd")}) {
    test::WriteFileBytes(name, "300 1\n400 1\n=\n");
  }
  // The 40-character name is too long, 日本 has no code in code page 1251 and flat.cmd misses the
  // pattern. Comparing whole vectors also fixes the order, Latin before Russian.
  EXPECT_EQ(ListCharacteristicFiles("*.cma"),
            (std::vector<std::string>{"flat.cma", Name("ж", 39)}));
}

}  // namespace
}  // namespace mirel
