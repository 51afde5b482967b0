#include "support/name_kinds.h"

#include <sys/stat.h>

#include <filesystem>
#include <ostream>

#include "support/temp_dir.h"

namespace mirel::test {

std::string NameKindTestName(const testing::TestParamInfo<NameKindCase>& info) {
  return info.param.name;
}

void PrintTo(const NameKindCase& c, std::ostream* out) { *out << c.name; }

void MakeAtName(const std::string& path, NameKind kind, const std::string& content) {
  switch (kind) {
    case NameKind::kFifo:
      if (mkfifo(path.c_str(), 0666) != 0) ADD_FAILURE() << "cannot make the FIFO " << path;
      break;
    case NameKind::kFolder:
      std::filesystem::create_directory(path);
      break;
    case NameKind::kDevice:
      std::filesystem::create_symlink("/dev/null", path);
      break;
    case NameKind::kLinkToRegularFile:
      WriteFileBytes(path + ".target", content);
      std::filesystem::create_symlink(std::filesystem::path(path).filename().string() + ".target",
                                      path);
      break;
  }
}

std::string LinkTargetBytes(const std::string& path) { return ReadFileBytes(path + ".target"); }

bool StillAtName(const std::string& path, NameKind kind) {
  const std::filesystem::file_status status = std::filesystem::symlink_status(path);
  switch (kind) {
    case NameKind::kFifo:
      return std::filesystem::is_fifo(status);
    case NameKind::kFolder:
      return std::filesystem::is_directory(status) && std::filesystem::is_empty(path);
    case NameKind::kDevice:
      return std::filesystem::is_symlink(status) &&
             std::filesystem::read_symlink(path) == "/dev/null";
    case NameKind::kLinkToRegularFile:
      return std::filesystem::is_symlink(status) &&
             std::filesystem::is_regular_file(std::filesystem::status(path));
  }
  return false;
}

}  // namespace mirel::test
