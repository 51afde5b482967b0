#include "platform/files.h"

#include <fcntl.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "support/name_kinds.h"
#include "support/temp_dir.h"

namespace mirel {
namespace {

class FilesTest : public testing::Test {
 protected:
  void SetUp() override {
    for (const char* name : {"b.cma", "a.cma", "A.CMA", "Afc.Cma", "c.cmd", "x.cmaa", "cma"}) {
      test::WriteFileBytes(name, "1");
    }
    std::filesystem::create_directory("folder.cma");
    std::filesystem::create_symlink("b.cma", "link.cma");
    std::filesystem::create_symlink("missing", "dangling.cma");
  }

  test::TempDir folder_;
};

TEST_F(FilesTest, ListsMatchingRegularFilesSortedWithoutCase) {
  const std::vector<std::string> expected = {"A.CMA", "a.cma", "Afc.Cma", "b.cma", "link.cma"};
  EXPECT_EQ(ListFiles("*.cma"), expected);
  EXPECT_EQ(ListFiles("?.CMD"), std::vector<std::string>{"c.cmd"});
  EXPECT_TRUE(ListFiles("*.txt").empty());
}

TEST_F(FilesTest, ExistsOnlyForFiles) {
  EXPECT_TRUE(FileExists("a.cma"));
  EXPECT_TRUE(FileExists(folder_.Path() + "/c.cmd"));
  EXPECT_TRUE(FileExists("link.cma"));
  EXPECT_FALSE(FileExists("dangling.cma"));
  EXPECT_FALSE(FileExists("folder.cma"));
  EXPECT_FALSE(FileExists("none.cma"));
  EXPECT_FALSE(FileExists(""));
}

class OpenRegularFileTest : public testing::TestWithParam<test::NameKindCase> {
 protected:
  test::TempDir folder_;
};

// A plain open would wait for ever on a FIFO; this one never waits, for reading or appending,
// takes only a plain file (a link is followed) and leaves anything else as it was.
TEST_P(OpenRegularFileTest, OpensOnlyAPlainFileWithoutWaiting) {
  const test::NameKindCase& c = GetParam();
  test::MakeAtName("x", c.kind, "old\n");
  for (const FileAccess access : {FileAccess::kRead, FileAccess::kAppend}) {
    const OpenedFile file = OpenRegularFile("x", access);
    EXPECT_EQ(static_cast<bool>(file), c.regular);
    EXPECT_EQ(file.Problem(), c.regular ? "" : "not a regular file");
    EXPECT_FALSE(file.Missing());
  }
  EXPECT_TRUE(test::StillAtName("x", c.kind));
}

// Refusing links, a link is not followed, whatever it leads to.
TEST_P(OpenRegularFileTest, RefusingLinksOpensNone) {
  const test::NameKindCase& c = GetParam();
  test::MakeAtName("x", c.kind, "old\n");
  const bool link =
      c.kind == test::NameKind::kDevice || c.kind == test::NameKind::kLinkToRegularFile;
  for (const FileAccess access : {FileAccess::kRead, FileAccess::kAppend}) {
    const OpenedFile file = OpenRegularFile("x", access, Links::kRefuse);
    EXPECT_FALSE(file);
    EXPECT_EQ(file.Fault(), link ? FileFault::kLink : FileFault::kNotRegular);
    EXPECT_EQ(file.Problem(), link ? "a symbolic link" : "not a regular file");
  }
  EXPECT_TRUE(test::StillAtName("x", c.kind));
  if (c.regular) {
    EXPECT_EQ(test::LinkTargetBytes("x"), "old\n");
  }
}

INSTANTIATE_TEST_SUITE_P(Kinds, OpenRegularFileTest, testing::ValuesIn(test::kNameKinds),
                         test::NameKindTestName);

TEST(OpenRegularFileAccessTest, RefusingLinksReadsAPlainFileWhole) {
  test::TempDir folder;
  test::WriteFileBytes("a.txt", std::string(40000, 'x'));
  OpenedFile opened;
  EXPECT_EQ(ReadRegularFile("a.txt", Links::kRefuse, opened), std::string(40000, 'x'));
  EXPECT_EQ(ReadRegularFile("none.txt", Links::kRefuse, opened), std::nullopt);
  EXPECT_EQ(opened.Fault(), FileFault::kMissing);
}

TEST(OpenRegularFileAccessTest, ReadsFromTheStartAndAppendsAtTheEnd) {
  test::TempDir folder;
  test::WriteFileBytes("a.txt", "old\n");
  {
    const OpenedFile file = OpenRegularFile("a.txt", FileAccess::kRead);
    ASSERT_TRUE(file);
    EXPECT_EQ(fcntl(fileno(file.Stream()), F_GETFL) & O_NONBLOCK, 0) << "only the open is quick";
    char text[8] = {};
    EXPECT_EQ(std::fread(text, 1, sizeof text, file.Stream()), 4u);
    EXPECT_STREQ(text, "old\n");
  }
  {
    OpenedFile file = OpenRegularFile("a.txt", FileAccess::kAppend);
    ASSERT_TRUE(file);
    EXPECT_EQ(fcntl(fileno(file.Stream()), F_GETFL) & O_NONBLOCK, 0);
    std::FILE* stream = file.Release();
    EXPECT_FALSE(file);
    std::fputs("new\n", stream);
    std::fclose(stream);
  }
  EXPECT_EQ(test::ReadFileBytes("a.txt"), "old\nnew\n");
}

TEST(OpenRegularFileAccessTest, AMissingFileIsCreatedOnlyForAppending) {
  test::TempDir folder;
  const OpenedFile read = OpenRegularFile("none.txt", FileAccess::kRead);
  EXPECT_FALSE(read);
  EXPECT_TRUE(read.Missing());
  EXPECT_EQ(read.Problem(), "no such file");
  EXPECT_FALSE(std::filesystem::exists("none.txt"));
  EXPECT_TRUE(OpenRegularFile("none.txt", FileAccess::kAppend));
  EXPECT_TRUE(std::filesystem::is_regular_file("none.txt"));
  const OpenedFile nowhere = OpenRegularFile("no/such/folder.txt", FileAccess::kAppend);
  EXPECT_FALSE(nowhere);
  EXPECT_FALSE(nowhere.Problem().empty());
}

}  // namespace
}  // namespace mirel
