#include "platform/ini_file.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/number_text.h"
#include "support/name_kinds.h"
#include "support/temp_dir.h"

namespace mirel {
namespace {

using test::ReadFileBytes;
using test::WriteFileBytes;

constexpr char kFile[] = "mirel.ini";
constexpr char kDefault[] = "DEF";

// One key written on its own: an edit of that key alone.
bool WriteKey(const std::string& file, const std::string& section, const std::string& key,
              const std::string& value) {
  IniFileEdit edit(file);
  return edit.Set(section, key, value) && edit.Commit();
}

std::vector<std::string> FolderEntries() {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(".")) {
    names.push_back(entry.path().filename().string());
  }
  return names;
}

struct ReadCase {
  const char* name;
  std::string content;
  const char* section;
  const char* key;
  std::string expected;
};

class ReadIniStringTest : public testing::TestWithParam<ReadCase> {
 protected:
  test::TempDir folder_;
};

TEST_P(ReadIniStringTest, FindsTheValue) {
  WriteFileBytes(kFile, GetParam().content);
  EXPECT_EQ(ReadIniString(kFile, GetParam().section, GetParam().key, kDefault),
            GetParam().expected);
}

const std::string k100 = std::string(60, 'x') + std::string(40, 'y');

INSTANTIATE_TEST_SUITE_P(
    Cases, ReadIniStringTest,
    testing::Values(
        ReadCase{"Plain", "[WindowsParam]\r\nMainLeft=10\r\n", "WindowsParam", "MainLeft", "10"},
        ReadCase{"NamesIgnoreCase", "[WindowsParam]\r\nMainLeft=10\r\n", "windowsPARAM", "MAINLEFT",
                 "10"},
        ReadCase{"BlanksAroundNamesAndValue", "  [ Sec ] \r\n\t Key  = two  words \t\r\n", "Sec",
                 "Key", "two  words"},
        ReadCase{"CallerBlanksIgnored", "[Sec]\r\nKey=1\r\n", " Sec ", " Key ", "1"},
        ReadCase{"DoubleQuotesRemoved", "[S]\r\nK=\"  quoted  \"\r\n", "S", "K", "  quoted  "},
        ReadCase{"SingleQuotesRemoved", "[S]\r\nK='x'\r\n", "S", "K", "x"},
        ReadCase{"UnmatchedQuoteKept", "[S]\r\nK=\"open\r\n", "S", "K", "\"open"},
        ReadCase{"LoneQuoteKept", "[S]\r\nK=\"\r\n", "S", "K", "\""},
        ReadCase{"EqualsInValue", "[S]\r\nK=a=b\r\n", "S", "K", "a=b"},
        ReadCase{"EmptyValueIsNoDefault", "[S]\r\nK=\r\n", "S", "K", ""},
        ReadCase{"LineWithoutEqualsIsNoKey", "[S]\r\nK\r\n", "S", "K", kDefault},
        ReadCase{"MissingKey", "[S]\r\nOther=1\r\n", "S", "K", kDefault},
        ReadCase{"MissingSection", "[S]\r\nK=1\r\n", "T", "K", kDefault},
        ReadCase{"KeyOfAnotherSection", "[S]\r\n[T]\r\nK=1\r\n", "S", "K", kDefault},
        ReadCase{"KeyBeforeAnySection", "K=1\r\n[S]\r\n", "S", "K", kDefault},
        ReadCase{"CommentIsNoKey", "[S]\r\n;K=commented\r\n  ; K=too\r\nK=real\r\n", "S", "K",
                 "real"},
        ReadCase{"FirstKeyCounts", "[S]\r\nK=first\r\nk=second\r\n", "S", "K", "first"},
        ReadCase{"FirstSectionCounts", "[S]\r\nA=1\r\n[s]\r\nK=2\r\n", "S", "K", kDefault},
        ReadCase{"LfOnlyFile", "[S]\nA=1\nK=2\n[T]\nK=3\n", "S", "K", "2"},
        ReadCase{"NoLineEndAtTheEnd", "[S]\r\nK=last", "S", "K", "last"},
        ReadCase{"TextAfterSectionBracket", "[S] ; note\r\nK=1\r\n", "S", "K", "1"},
        ReadCase{"BracketInSectionName", "[a]b]\r\nK=1\r\n", "a]b", "K", "1"},
        ReadCase{"UnclosedSectionIsNoSection", "[S]\r\n[T\r\nK=1\r\n", "S", "K", "1"},
        ReadCase{"CutTo79Characters", "[S]\r\nK=" + k100 + "\r\n", "S", "K", k100.substr(0, 79)},
        ReadCase{"CutCountsCharactersNotBytes", "[S]\r\nK=" + std::string(100, '\xE6') + "\r\n",
                 "S", "K",
                 [] {
                   std::string text;
                   for (int i = 0; i < 79; ++i) text += "ж";
                   return text;
                 }()},
        ReadCase{"Cp1251Value", "[S]\r\nK=\xCF\xF0\xE8\xE2\xE5\xF2\r\n", "S", "K", "Привет"},
        ReadCase{"EmptyFile", "", "S", "K", kDefault}),
    [](const testing::TestParamInfo<ReadCase>& info) { return info.param.name; });

class IniFileTest : public testing::Test {
 protected:
  test::TempDir folder_;
};

TEST_F(IniFileTest, MissingFileGivesTheDefaults) {
  EXPECT_EQ(ReadIniString("absent.ini", "WorkMode", "Mode", "PSTN"), "PSTN");
  EXPECT_EQ(ReadIniInt("absent.ini", "WindowsParam", "ProtHeight", 167), 167);
  EXPECT_FALSE(std::filesystem::exists("absent.ini"));
}

TEST_F(IniFileTest, FolderInPlaceOfTheFileReadsAsMissing) {
  std::filesystem::create_directory(kFile);
  EXPECT_EQ(ReadIniInt(kFile, "S", "K", 7), 7);
}

struct IntCase {
  const char* name;
  const char* line;
  int32_t expected;
};

class ReadIniIntTest : public testing::TestWithParam<IntCase> {
 protected:
  test::TempDir folder_;
};

TEST_P(ReadIniIntTest, ReadsTheLeadingInteger) {
  WriteFileBytes(kFile, std::string("[S]\r\n") + GetParam().line + "\r\n");
  EXPECT_EQ(ReadIniInt(kFile, "S", "K", 167), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ReadIniIntTest,
    testing::Values(IntCase{"TwosComplement", "K= 4294967292", -4},
                    IntCase{"Signed", "k=-12 ", -12}, IntCase{"TrailingText", "K=12abc", 12},
                    IntCase{"NoDigits", "K=abc", 0}, IntCase{"EmptyValue", "K=", 0},
                    IntCase{"Quoted", "K=\"42\"", 42}, IntCase{"MissingKey", "Other=5", 167}),
    [](const testing::TestParamInfo<IntCase>& info) { return info.param.name; });

struct WriteCase {
  const char* name;
  std::string before;
  const char* section;
  const char* key;
  const char* value;
  std::string after;
};

class WriteKeyTest : public testing::TestWithParam<WriteCase> {
 protected:
  test::TempDir folder_;
};

TEST_P(WriteKeyTest, ChangesOnlyTheKey) {
  WriteFileBytes(kFile, GetParam().before);
  ASSERT_TRUE(WriteKey(kFile, GetParam().section, GetParam().key, GetParam().value));
  EXPECT_EQ(ReadFileBytes(kFile), GetParam().after);
  EXPECT_EQ(ReadIniString(kFile, GetParam().section, GetParam().key, kDefault),
            GetParam().value[0] == ' ' ? GetParam().value + 1 : GetParam().value);
}

const std::string kLayout =
    "; Mirel settings\r\n"
    "[WindowsParam]\r\n"
    "MainLeft = 10\r\n"
    "  ; kept comment\r\n"
    "MainTop=19\r\n"
    "\r\n"
    "[WorkMode]\r\n"
    "Mode=PSTN\r\n";

INSTANTIATE_TEST_SUITE_P(
    Cases, WriteKeyTest,
    testing::Values(WriteCase{"ReplacedInPlace", kLayout, "windowsparam", "MAINLEFT", " 4294967292",
                              "; Mirel settings\r\n"
                              "[WindowsParam]\r\n"
                              "MainLeft = 4294967292\r\n"
                              "  ; kept comment\r\n"
                              "MainTop=19\r\n"
                              "\r\n"
                              "[WorkMode]\r\n"
                              "Mode=PSTN\r\n"},
                    WriteCase{"NewKeyAfterTheLastLineOfItsSection", kLayout, "WindowsParam",
                              "MainWidth", "800",
                              "; Mirel settings\r\n"
                              "[WindowsParam]\r\n"
                              "MainLeft = 10\r\n"
                              "  ; kept comment\r\n"
                              "MainTop=19\r\n"
                              "MainWidth=800\r\n"
                              "\r\n"
                              "[WorkMode]\r\n"
                              "Mode=PSTN\r\n"},
                    WriteCase{"NewSectionAtTheEnd", kLayout, "HybASetting", "Reflect_Code", "5",
                              kLayout + "[HybASetting]\r\nReflect_Code=5\r\n"},
                    WriteCase{"EmptyValueReplaced", "[S]\r\nK=\r\nL=1\r\n", "S", "K", "7",
                              "[S]\r\nK=7\r\nL=1\r\n"},
                    WriteCase{"OldValueGoesWithItsBlanks", "[S]\r\nK= old  \r\n", "S", "K", "new",
                              "[S]\r\nK=new\r\n"},
                    WriteCase{"LeadingBlankOfTheValueKept", "[S]\r\nK=1\r\n", "S", "K", " 2",
                              "[S]\r\nK= 2\r\n"},
                    WriteCase{"NewKeyKeepsTheLeadingBlank", "[S]\r\nK=1\r\n", "S", "L", " 2",
                              "[S]\r\nK=1\r\nL= 2\r\n"},
                    WriteCase{"NoLineEndAtTheEndOfTheSection", "[S]\r\nK=1", "S", "L", "2",
                              "[S]\r\nK=1\r\nL=2\r\n"},
                    WriteCase{"NoLineEndAtTheEndOfTheFile", "[S]\r\nK=1", "T", "K", "2",
                              "[S]\r\nK=1\r\n[T]\r\nK=2\r\n"},
                    WriteCase{"LfOnlyFileKeepsItsLineEnds", "[S]\nK=1\n\n[T]\n", "S", "L", "2",
                              "[S]\nK=1\nL=2\n\n[T]\n"},
                    WriteCase{"EmptySectionGetsItsFirstKey", "[S]\r\n\r\n[T]\r\n", "S", "K", "1",
                              "[S]\r\nK=1\r\n\r\n[T]\r\n"},
                    WriteCase{"ByteOutsideTheLinesKept", "[S]\r\nK=1\r\n\x1A", "S", "K", "2",
                              "[S]\r\nK=2\r\n\x1A"},
                    WriteCase{"NewFile", "", "WindowsParam", "MainLeft", " 4294967292",
                              "[WindowsParam]\r\nMainLeft= 4294967292\r\n"},
                    WriteCase{"RussianValueInCp1251", "", "PhStASetting", "Owner", "Привет",
                              "[PhStASetting]\r\nOwner=\xCF\xF0\xE8\xE2\xE5\xF2\r\n"}),
    [](const testing::TestParamInfo<WriteCase>& info) { return info.param.name; });

TEST_F(IniFileTest, NegativePositionComesBackUnchanged) {
  ASSERT_TRUE(
      WriteKey(kFile, "WindowsParam", "MainLeft", FormatC(" %u", static_cast<uint32_t>(-4))));
  EXPECT_EQ(ReadIniInt(kFile, "WindowsParam", "MainLeft", 0), -4);
}

// Values of equal length written in quick succession: every read sees the latest write.
TEST_F(IniFileTest, EachReadSeesTheLastWrite) {
  for (int value = 10; value < 60; ++value) {
    ASSERT_TRUE(WriteKey(kFile, "S", "K", std::to_string(value)));
    ASSERT_EQ(ReadIniInt(kFile, "S", "K", 0), value);
  }
  for (int value = 10; value < 60; ++value) {
    WriteFileBytes(kFile, "[S]\r\nK=" + std::to_string(value) + "\r\n");
    ASSERT_EQ(ReadIniInt(kFile, "S", "K", 0), value);
  }
}

// The keys of one edit reach the file together, at the commit, in the order they were set.
TEST_F(IniFileTest, EditWritesAllItsKeysAtTheCommit) {
  WriteFileBytes(kFile, kLayout);
  IniFileEdit edit(kFile);
  ASSERT_TRUE(edit.Set("WindowsParam", "MainTop", " 30"));
  ASSERT_TRUE(edit.Set("HybASetting", "Reflect_Code", "5"));
  ASSERT_TRUE(edit.Set("WindowsParam", "MainWidth", " 800"));
  ASSERT_TRUE(edit.Set("HybASetting", "Reflect_Code", "6"));
  EXPECT_EQ(ReadFileBytes(kFile), kLayout) << "nothing before the commit";
  ASSERT_TRUE(edit.Commit());
  EXPECT_EQ(ReadFileBytes(kFile),
            "; Mirel settings\r\n"
            "[WindowsParam]\r\n"
            "MainLeft = 10\r\n"
            "  ; kept comment\r\n"
            "MainTop= 30\r\n"
            "MainWidth= 800\r\n"
            "\r\n"
            "[WorkMode]\r\n"
            "Mode=PSTN\r\n"
            "[HybASetting]\r\n"
            "Reflect_Code=6\r\n");
  EXPECT_EQ(FolderEntries(), std::vector<std::string>{kFile});
}

TEST_F(IniFileTest, CreatingTheFileLeavesNothingElse) {
  ASSERT_TRUE(WriteKey(kFile, "S", "K", "1"));
  EXPECT_EQ(FolderEntries(), std::vector<std::string>{kFile});
}

struct RefusedCase {
  const char* name;
  const char* section;
  const char* key;
  const char* value;
};

class RefusedWriteTest : public testing::TestWithParam<RefusedCase> {
 protected:
  test::TempDir folder_;
};

// Names and values that would not read back as written are refused: the edit does not keep them.
TEST_P(RefusedWriteTest, LeavesTheFileAsItWas) {
  WriteFileBytes(kFile, kLayout);
  IniFileEdit edit(kFile);
  EXPECT_FALSE(edit.Set(GetParam().section, GetParam().key, GetParam().value));
  EXPECT_TRUE(edit.Commit());
  EXPECT_EQ(ReadFileBytes(kFile), kLayout);
}

INSTANTIATE_TEST_SUITE_P(Cases, RefusedWriteTest,
                         testing::Values(RefusedCase{"EmptyKey", "S", "", "1"},
                                         RefusedCase{"BlankKey", "S", "  ", "1"},
                                         RefusedCase{"EqualsInKey", "S", "a=b", "1"},
                                         RefusedCase{"KeyLikeASection", "S", "[T]", "1"},
                                         RefusedCase{"KeyLikeAComment", "S", ";K", "1"},
                                         RefusedCase{"LineBreakInValue", "S", "K", "1\r\n[T]"},
                                         RefusedCase{"LineBreakInKey", "S", "K\nL", "1"},
                                         RefusedCase{"LineBreakInSection", "S\nT", "K", "1"}),
                         [](const testing::TestParamInfo<RefusedCase>& info) {
                           return info.param.name;
                         });

// Sets a file-size limit below the new content for the test's duration: the write of the
// temporary file then fails as on a full disk.
class FileSizeLimit {
 public:
  explicit FileSizeLimit(rlim_t bytes) : previousHandler_(std::signal(SIGXFSZ, SIG_IGN)) {
    getrlimit(RLIMIT_FSIZE, &previous_);
    const rlimit limit{bytes, previous_.rlim_max};
    setrlimit(RLIMIT_FSIZE, &limit);
  }
  ~FileSizeLimit() {
    setrlimit(RLIMIT_FSIZE, &previous_);
    std::signal(SIGXFSZ, previousHandler_);
  }

 private:
  rlimit previous_{};
  void (*previousHandler_)(int);
};

// An edit that cannot be written leaves the old file, without any of its keys.
TEST_F(IniFileTest, FailedWriteKeepsTheOldFileAndNoTemporaryFile) {
  WriteFileBytes(kFile, kLayout);
  {
    const FileSizeLimit limit(kLayout.size());
    IniFileEdit edit(kFile);
    ASSERT_TRUE(edit.Set("WindowsParam", "MainLeft", "9"));
    ASSERT_TRUE(edit.Set("WorkMode", "Mode", "VF4 and a much longer value"));
    EXPECT_FALSE(edit.Commit());
  }
  EXPECT_EQ(ReadFileBytes(kFile), kLayout);
  EXPECT_EQ(FolderEntries(), std::vector<std::string>{kFile});
}

// A file marked read-only is not written, also where the superuser could.
TEST_F(IniFileTest, ReadOnlyFileIsNotWritten) {
  WriteFileBytes(kFile, kLayout);
  chmod(kFile, 0444);
  EXPECT_FALSE(WriteKey(kFile, "WorkMode", "Mode", "VF4"));
  EXPECT_FALSE(WriteKey(kFile, "WorkMode", "Mode", "PSTN")) << "even without a change";
  EXPECT_EQ(ReadFileBytes(kFile), kLayout);
  EXPECT_EQ(FolderEntries(), std::vector<std::string>{kFile});
}

// A writer killed between creating its temporary file and the rename leaves the file behind;
// the next write removes it, but not the temporary file of a writer that still runs.
TEST_F(IniFileTest, NextWriteRemovesTheTemporaryFileOfAKilledWriter) {
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) _exit(0);
  ASSERT_EQ(waitpid(child, nullptr, 0), child);
  const std::string abandoned = std::string(kFile) + ".tmp" + std::to_string(child) + "-0";
  const std::string running = std::string(kFile) + ".tmp" + std::to_string(getpid()) + "-999";
  WriteFileBytes(abandoned, "[WorkMode]\r\nMo");
  WriteFileBytes(running, "[WorkMode]\r\n");
  ASSERT_TRUE(WriteKey(kFile, "WorkMode", "Mode", "VF4"));
  std::vector<std::string> entries = FolderEntries();
  std::sort(entries.begin(), entries.end());
  EXPECT_EQ(entries, (std::vector<std::string>{kFile, running}));
}

TEST_F(IniFileTest, WriteFailsWhereNoFileCanBe) {
  std::filesystem::create_directory("folder.ini");
  EXPECT_FALSE(WriteKey("folder.ini", "S", "K", "1"));
  EXPECT_TRUE(std::filesystem::is_directory("folder.ini"));
  EXPECT_FALSE(WriteKey("no/such/folder.ini", "S", "K", "1"));
  EXPECT_EQ(FolderEntries(), std::vector<std::string>{"folder.ini"});
}

class IniFileKindTest : public testing::TestWithParam<test::NameKindCase> {
 protected:
  test::TempDir folder_;
};

// Only a plain file is read or replaced; anything else at the name reads as a file without
// sections, is not written and stays as it was; no read waits on a FIFO.
TEST_P(IniFileKindTest, OnlyAPlainFileIsReadOrWritten) {
  const test::NameKindCase& c = GetParam();
  test::MakeAtName(kFile, c.kind, "[S]\r\nK=1\r\n");
  EXPECT_EQ(ReadIniString(kFile, "S", "K", kDefault), c.regular ? "1" : kDefault);
  EXPECT_EQ(WriteKey(kFile, "S", "K", "2"), c.regular);
  EXPECT_TRUE(test::StillAtName(kFile, c.kind));
  if (c.regular) {
    EXPECT_EQ(test::LinkTargetBytes(kFile), "[S]\r\nK=2\r\n");
  }
}

// Refusing links, nothing but a plain file is written: not what a link leads to either.
TEST_P(IniFileKindTest, RefusingLinksNothingButAPlainFileIsWritten) {
  const test::NameKindCase& c = GetParam();
  test::MakeAtName(kFile, c.kind, "[S]\r\nK=1\r\n");
  IniFileEdit edit(kFile, Links::kRefuse);
  ASSERT_TRUE(edit.Set("S", "K", "2"));
  EXPECT_FALSE(edit.Commit());
  EXPECT_TRUE(test::StillAtName(kFile, c.kind));
  if (c.kind == test::NameKind::kLinkToRegularFile) {
    EXPECT_EQ(test::LinkTargetBytes(kFile), "[S]\r\nK=1\r\n");
  }
}

INSTANTIATE_TEST_SUITE_P(Kinds, IniFileKindTest, testing::ValuesIn(test::kNameKinds),
                         test::NameKindTestName);

TEST_F(IniFileTest, RefusingLinksAPlainFileIsWrittenAndAMissingOneCreated) {
  WriteFileBytes(kFile, "[S]\r\nK=1\r\n");
  for (const char* file : {kFile, "new.ini"}) {
    IniFileEdit edit(file, Links::kRefuse);
    ASSERT_TRUE(edit.Set("S", "K", "2"));
    EXPECT_TRUE(edit.Commit()) << file;
    EXPECT_EQ(ReadIniString(file, "S", "K", kDefault), "2") << file;
  }
}

TEST_F(IniFileTest, WriteKeepsPermissionsAndLinks) {
  WriteFileBytes("real.ini", "[S]\r\nK=1\r\n");
  chmod("real.ini", 0640);
  std::filesystem::create_symlink("real.ini", kFile);
  ASSERT_TRUE(WriteKey(kFile, "S", "K", "2"));
  EXPECT_TRUE(std::filesystem::is_symlink(kFile));
  EXPECT_EQ(ReadFileBytes("real.ini"), "[S]\r\nK=2\r\n");
  struct stat info {};
  ASSERT_EQ(stat("real.ini", &info), 0);
  EXPECT_EQ(info.st_mode & 07777, 0640u);
}

TEST(IniFileParseTest, ParsedOnceServesManyLookups) {
  const IniFile file("[A]\r\nX=1\r\n[B]\r\nX=2\r\n");
  EXPECT_EQ(file.Find("A", "X"), "1");
  EXPECT_EQ(file.Find("b", "x"), "2");
  EXPECT_EQ(file.Find("C", "X"), std::nullopt);
  const IniFile copy = file;
  EXPECT_EQ(copy.Find("B", "X"), "2");
}

}  // namespace
}  // namespace mirel
