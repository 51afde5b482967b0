#include "platform/files.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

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

}  // namespace
}  // namespace mirel
