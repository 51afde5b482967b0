#include "platform/files.h"

#include <dirent.h>
#include <fcntl.h>
#include <fnmatch.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <memory>

#include "platform/errno_text.h"

namespace mirel {
namespace {

constexpr const char* kNotRegular = "not a regular file";

}  // namespace

OpenedFile OpenRegularFile(const std::string& path, FileAccess access) {
  OpenedFile opened;
  const bool reading = access == FileAccess::kRead;
  // O_NONBLOCK only for the open itself: a FIFO or a device would otherwise wait for its peer.
  // O_NOCTTY: a terminal at the name never becomes the program's controlling terminal.
  const int flags = reading ? O_RDONLY : O_WRONLY | O_APPEND | O_CREAT;
  const int fd = open(path.c_str(), flags | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0666);
  if (fd < 0) {
    const int error = errno;
    opened.missing_ = error == ENOENT;
    // A folder opened for writing, a FIFO without a reader, a device without a driver.
    const bool notRegular = error == EISDIR || error == ENXIO;
    opened.problem_ = opened.missing_ ? "no such file"
                      : notRegular    ? kNotRegular
                                      : ErrnoText(error);
    return opened;
  }
  struct stat info {};
  const bool known = fstat(fd, &info) == 0;
  if (!known || !S_ISREG(info.st_mode)) {
    opened.problem_ = known ? kNotRegular : ErrnoText(errno);
    close(fd);
    return opened;
  }
  fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  opened.stream_.reset(fdopen(fd, reading ? "rb" : "ab"));
  if (!opened) {
    opened.problem_ = ErrnoText(errno);
    close(fd);
  }
  return opened;
}

bool FileExists(const std::string& path) {
  struct stat info {};
  return stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

std::vector<std::string> ListFiles(const std::string& pattern) {
  std::vector<std::string> names;
  const std::unique_ptr<DIR, int (*)(DIR*)> folder(opendir("."), closedir);
  if (!folder) return names;
  while (const dirent* entry = readdir(folder.get())) {
    if (fnmatch(pattern.c_str(), entry->d_name, FNM_CASEFOLD) == 0 && FileExists(entry->d_name)) {
      names.emplace_back(entry->d_name);
    }
  }
  std::sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) {
    const int folded = strcasecmp(a.c_str(), b.c_str());
    return folded != 0 ? folded < 0 : a < b;
  });
  return names;
}

}  // namespace mirel
