// What may stand at a file's name besides a plain file: the things that a program opening files by
// name must refuse without waiting on them, and a link to a plain file, which it follows. A table
// of them for the readers' tests:
//
//   class ReaderTest : public testing::TestWithParam<NameKindCase> {};
//   INSTANTIATE_TEST_SUITE_P(Kinds, ReaderTest, testing::ValuesIn(kNameKinds), NameKindTestName);
#pragma once

#include <gtest/gtest.h>

#include <string>

namespace mirel::test {

enum class NameKind {
  kFifo,               // a named pipe that nobody has open
  kFolder,             // an empty folder
  kDevice,             // a link to /dev/null
  kLinkToRegularFile,  // a link to the plain file <name>.target
};

struct NameKindCase {
  const char* name;
  NameKind kind;
  bool regular;  // a plain file is behind the name
};

inline constexpr NameKindCase kNameKinds[] = {
    {.name = "Fifo", .kind = NameKind::kFifo, .regular = false},
    {.name = "Folder", .kind = NameKind::kFolder, .regular = false},
    {.name = "Device", .kind = NameKind::kDevice, .regular = false},
    {.name = "LinkToRegularFile", .kind = NameKind::kLinkToRegularFile, .regular = true},
};

std::string NameKindTestName(const testing::TestParamInfo<NameKindCase>& info);
void PrintTo(const NameKindCase& c, std::ostream* out);

// Puts a thing of kind at path; content goes into the plain file behind a link.
void MakeAtName(const std::string& path, NameKind kind, const std::string& content = {});
// The plain file's bytes behind a link made by MakeAtName.
std::string LinkTargetBytes(const std::string& path);
// True while the thing that MakeAtName put at path is still there, of its kind.
bool StillAtName(const std::string& path, NameKind kind);

}  // namespace mirel::test
