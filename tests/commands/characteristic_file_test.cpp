#include "commands/characteristic_file.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "commands/module_commands.h"
#include "platform/cp1251.h"
#include "support/comma_locale.h"
#include "support/name_kinds.h"
#include "support/recording_sender.h"

namespace mirel::test {
namespace {

using Points = std::vector<std::pair<float, float>>;

// A fresh folder under /tmp, short enough that file names in it fit the 39-character name field.
class TemporaryFolder {
 public:
  TemporaryFolder() {
    char pattern[] = "/tmp/mirel-XXXXXX";
    path_ = ::mkdtemp(pattern);
  }
  ~TemporaryFolder() { std::filesystem::remove_all(path_); }

  std::string Write(const std::string& name, const std::string& content) const {
    const std::string path = path_ + "/" + name;
    std::ofstream(path, std::ios::binary) << content;
    return path;
  }
  const std::string& Path() const { return path_; }

 private:
  std::string path_;
};

std::string AscendingLines(int count) {
  std::string lines;
  for (int i = 1; i <= count; ++i) lines += std::to_string(i) + " 0.5\n";
  return lines;
}

Points AscendingPoints(int count) {
  Points points;
  for (int i = 1; i <= count; ++i) points.emplace_back(static_cast<float>(i), 0.5f);
  return points;
}

struct FileCase {
  const char* name;
  std::string content;
  int16_t result;
  Points points;  // checked on success
};

class CharacteristicFileTest : public testing::TestWithParam<FileCase> {
 protected:
  TemporaryFolder folder_;
  ChannelRecords records_;
  RecordingSender sender_;
  ModuleCommands commands_{records_, sender_};
};

TEST_P(CharacteristicFileTest, ReadsTheLayout) {
  const FileCase& c = GetParam();
  const std::string path = folder_.Write("a.cma", c.content);
  std::strcpy(records_.CurrentSettings[1].FormFiltrAmp_Name, "old.cma");
  ASSERT_EQ(commands_.ReadAmplitudeFile(path, 1), c.result);
  const CharacteristicTable& table = commands_.AmplitudeTable();
  if (c.result != kReadOk) {
    EXPECT_EQ(table.count, 0) << "a failed read leaves no usable table";
    EXPECT_STREQ(records_.CurrentSettings[1].FormFiltrAmp_Name, "old.cma");
    return;
  }
  EXPECT_STREQ(records_.CurrentSettings[1].FormFiltrAmp_Name, path.c_str());
  ASSERT_EQ(table.count, static_cast<int16_t>(c.points.size()));
  for (size_t i = 0; i < c.points.size(); ++i) {
    EXPECT_EQ(table.frequency_Hz[i], c.points[i].first) << i;
    EXPECT_EQ(table.value[i], c.points[i].second) << i;
  }
}

const std::string k79 = "300 1" + std::string(kMaxDataLineLength - 5, ' ');

INSTANTIATE_TEST_SUITE_P(
    Layouts, CharacteristicFileTest,
    testing::Values(
        FileCase{
            "CommentDataEnd", "! example\n300 1\n3400 1\n= end\n", kReadOk, {{300, 1}, {3400, 1}}},
        FileCase{"WithoutComment", "300 1\n3400 1\n=\n", kReadOk, {{300, 1}, {3400, 1}}},
        FileCase{"CrLfLikeLf",
                 "! example\r\n300 3.5\r\n1000 0\r\n3400 4.2\r\n=\r\n",
                 kReadOk,
                 {{300, 3.5f}, {1000, 0}, {3400, 4.2f}}},
        FileCase{"SeveralCommentsAndBangEnd",
                 "=a\n!b\n300 1\n3400 2\n! end\nignored 1 2\n",
                 kReadOk,
                 {{300, 1}, {3400, 2}}},
        FileCase{"LineOf79Characters", k79 + "\n3400 1\n=\n", kReadOk, {{300, 1}, {3400, 1}}},
        FileCase{"LineOf80Characters", k79 + " \n3400 1\n=\n", kReadBadFormat, {}},
        FileCase{"CommentLinesMayBeLong",
                 "!" + std::string(200, 'x') + "\n300 1\n400 1\n=\n",
                 kReadOk,
                 {{300, 1}, {400, 1}}},
        FileCase{"LinesWithoutTwoNumbersIgnored",
                 "300 1\nabc\n1000\n3400 2\n=\n",
                 kReadOk,
                 {{300, 1}, {3400, 2}}},
        FileCase{"BangSplitsADataLine",
                 "300 1!1000 2\n3400 3 ! note\n=\n",
                 kReadOk,
                 {{300, 1}, {1000, 2}, {3400, 3}}},
        FileCase{"LoneCarriageReturnEndsADataLine",
                 "300 1\r3400 2\n=\n",
                 kReadOk,
                 {{300, 1}, {3400, 2}}},
        FileCase{"EmptyLineJoinsTheNextDataLine",
                 "300 1\n\n3400 2\n=\n",
                 kReadOk,
                 {{300, 1}, {3400, 2}}},
        FileCase{
            "ExponentsAndSigns", "3e2 -1.5\n+4E3 2e-1\n=\n", kReadOk, {{300, -1.5f}, {4000, 0.2f}}},
        FileCase{"EqualFrequencies", "300 1\n300 2\n=\n", kReadNotAscending, {}},
        FileCase{"FallingFrequencies", "400 1\n300 2\n=\n", kReadNotAscending, {}},
        // A number that is not finite breaks the file, whichever of the two it is.
        FileCase{"NotANumberFrequency", "300 1\nnan 2\n400 1\n=\n", kReadBadFormat, {}},
        FileCase{"InfiniteFrequency", "300 1\ninf 2\n=\n", kReadBadFormat, {}},
        FileCase{"ValueBeyondSinglePrecision", "300 1\n400 1e400\n3400 1\n=\n", kReadBadFormat, {}},
        FileCase{"NotANumberValue", "300 1\n1000 nan\n3400 1\n=\n", kReadBadFormat, {}},
        FileCase{"InfiniteValue", "300 1\n1000 -INF\n3400 1\n=\n", kReadBadFormat, {}},
        FileCase{"LargestFiniteValue",
                 "300 3.4e38\n3400 -3.4e38\n=\n",
                 kReadOk,
                 {{300, 3.4e38f}, {3400, -3.4e38f}}},
        FileCase{"Points512", AscendingLines(512) + "=\n", kReadOk, AscendingPoints(512)},
        FileCase{"Points513", AscendingLines(513) + "=\n", kReadTooManyPoints, {}},
        FileCase{"NoEndLine", "300 1\n3400 1\n", kReadBadFormat, {}},
        FileCase{"NoEndLineNorLineFeed", "300 1\n3400 1", kReadBadFormat, {}},
        FileCase{"EmptyLineSwallowsTheEndLine", "300 1\n3400 1\n\n=\n", kReadBadFormat, {}},
        FileCase{"SinglePoint", "! one\n300 1\n=\n", kReadBadFormat, {}},
        FileCase{"OnlyComments", "! a\n= b\n", kReadBadFormat, {}},
        FileCase{"Empty", "", kReadBadFormat, {}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(CharacteristicFileLocaleTest, ReadsDecimalPointsWhateverTheLocale) {
  TemporaryFolder folder;
  const std::string path = folder.Write("p.cma", "300.5 1.25\n3400 0.5\n=\n");
  CommaLocale locale;
  if (!locale.Installed()) GTEST_SKIP() << "no locale with a decimal comma installed";
  CharacteristicTable table;
  ASSERT_EQ(ReadCharacteristicFile(path.c_str(), table), kReadOk) << locale.Name();
  EXPECT_EQ(table.frequency_Hz[0], 300.5f);
  EXPECT_EQ(table.value[0], 1.25f);
}

TEST(CharacteristicFileNameTest, FilesThatCannotBeOpened) {
  TemporaryFolder folder;
  ChannelRecords records;
  RecordingSender sender;
  ModuleCommands commands(records, sender);
  EXPECT_EQ(commands.ReadGroupDelayFile(folder.Path() + "/missing.cmd", 0), kReadCannotOpen);
  EXPECT_EQ(commands.ReadGroupDelayFile(folder.Path(), 0), kReadCannotOpen);  // a folder
  EXPECT_EQ(commands.ReadGroupDelayFile("", 0), kReadCannotOpen);
  EXPECT_STREQ(records.CurrentSettings[0].FormFiltrGrD_Name, "");
}

class CharacteristicFileKindTest : public testing::TestWithParam<NameKindCase> {
 protected:
  TemporaryFolder folder_;
};

// Only a plain file is read; anything else cannot be opened, and a FIFO never stalls the read.
TEST_P(CharacteristicFileKindTest, OnlyAPlainFileIsRead) {
  const std::string path = folder_.Path() + "/x.cma";
  MakeAtName(path, GetParam().kind, "300 1\n400 1\n=\n");
  CharacteristicTable table;
  EXPECT_EQ(ReadCharacteristicFile(path.c_str(), table),
            GetParam().regular ? kReadOk : kReadCannotOpen);
  EXPECT_TRUE(StillAtName(path, GetParam().kind));
}

INSTANTIATE_TEST_SUITE_P(Kinds, CharacteristicFileKindTest, testing::ValuesIn(kNameKinds),
                         NameKindTestName);

// The name field holds 39 characters of code page 1251, Russian letters as much as Latin ones: a
// longer name is refused, also when the file exists; a name that fits is opened as the file
// system spells it and stored in the record's code page.
TEST(CharacteristicFileNameTest, NamesLongerThanTheFieldAreRefused) {
  TemporaryFolder folder;
  ChannelRecords records;
  RecordingSender sender;
  ModuleCommands commands(records, sender);
  const std::filesystem::path previous = std::filesystem::current_path();
  std::filesystem::current_path(folder.Path());
  for (const char* letter : {"n", "ж"}) {
    SCOPED_TRACE(letter);
    std::string longest;
    for (int i = 0; i < kFileNameCapacity - 1 - 4; ++i) longest += letter;
    longest += ".cmd";
    const std::string tooLong = letter + longest;
    for (const std::string& name : {longest, tooLong}) std::ofstream(name) << "300 1\n400 1\n=\n";
    std::strcpy(records.CurrentSettings[0].FormFiltrGrD_Name, "old.cmd");
    EXPECT_EQ(commands.ReadGroupDelayFile(tooLong, 0), kReadCannotOpen);
    EXPECT_STREQ(records.CurrentSettings[0].FormFiltrGrD_Name, "old.cmd");
    EXPECT_EQ(commands.ReadGroupDelayFile(longest, 1), kReadOk);
    EXPECT_EQ(commands.GroupDelayTable().count, 2);
    EXPECT_EQ(records.CurrentSettings[1].FormFiltrGrD_Name, Utf8ToCp1251(longest));
  }
  std::filesystem::current_path(previous);
}

TEST(CharacteristicFileNameTest, RelativeNamesAreReadFromTheWorkingFolder) {
  TemporaryFolder folder;
  folder.Write("flat.cmd", "300 2\n3400 2\n=\n");
  ChannelRecords records;
  RecordingSender sender;
  ModuleCommands commands(records, sender);
  const std::filesystem::path previous = std::filesystem::current_path();
  std::filesystem::current_path(folder.Path());
  const int16_t result = commands.ReadGroupDelayFile("flat.cmd", 0);
  std::filesystem::current_path(previous);
  EXPECT_EQ(result, kReadOk);
  EXPECT_EQ(commands.GroupDelayTable().count, 2);
  EXPECT_STREQ(records.CurrentSettings[0].FormFiltrGrD_Name, "flat.cmd");
  EXPECT_STREQ(records.CurrentSettings[1].FormFiltrGrD_Name, "");
}

TEST(CharacteristicFileNameTest, TheRecordsOwnNameFieldMayBePassed) {
  TemporaryFolder folder;
  ChannelRecords records;
  RecordingSender sender;
  ModuleCommands commands(records, sender);
  const std::string path = folder.Write("x.cma", "300 1\n400 1\n=\n");
  std::strcpy(records.CurrentSettings[0].FormFiltrAmp_Name, path.c_str());
  EXPECT_EQ(commands.ReadAmplitudeFile(records.CurrentSettings[0].FormFiltrAmp_Name, 0), kReadOk);
  EXPECT_STREQ(records.CurrentSettings[0].FormFiltrAmp_Name, path.c_str());
}

}  // namespace
}  // namespace mirel::test
