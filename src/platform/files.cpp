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

void OpenedFile::Fail(FileFault fault, int error) {
  fault_ = fault;
  switch (fault) {
    case FileFault::kMissing:
      problem_ = "no such file";
      return;
    case FileFault::kNotRegular:
      problem_ = "not a regular file";
      return;
    case FileFault::kLink:
      problem_ = "a symbolic link";
      return;
    case FileFault::kNone:
    case FileFault::kSystem:
      problem_ = ErrnoText(error);
      return;
  }
}

OpenedFile OpenRegularFile(const std::string& path, FileAccess access, Links links) {
  OpenedFile opened;
  const bool reading = access == FileAccess::kRead;
  // O_NONBLOCK only for the open itself: a FIFO or a device would otherwise wait for its peer.
  // O_NOCTTY: a terminal at the name never becomes the program's controlling terminal.
  int flags = reading ? O_RDONLY : O_WRONLY | O_APPEND | O_CREAT;
  if (links == Links::kRefuse) flags |= O_NOFOLLOW;
  const int fd = open(path.c_str(), flags | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0666);
  if (fd < 0) {
    const int error = errno;
    // A folder opened for writing, a FIFO without a reader, a device without a driver; O_NOFOLLOW
    // fails with ELOOP at a link.
    opened.Fail(error == ENOENT                             ? FileFault::kMissing
                : links == Links::kRefuse && error == ELOOP ? FileFault::kLink
                : error == EISDIR || error == ENXIO         ? FileFault::kNotRegular
                                                            : FileFault::kSystem,
                error);
    return opened;
  }
  struct stat info {};
  const bool known = fstat(fd, &info) == 0;
  if (!known || !S_ISREG(info.st_mode)) {
    opened.Fail(known ? FileFault::kNotRegular : FileFault::kSystem, errno);
    close(fd);
    return opened;
  }
  fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  opened.stream_.reset(fdopen(fd, reading ? "rb" : "ab"));
  if (!opened) {
    opened.Fail(FileFault::kSystem, errno);
    close(fd);
  }
  return opened;
}

std::optional<std::string> ReadRegularFile(const std::string& path, Links links,
                                           OpenedFile& opened) {
  opened = OpenRegularFile(path, FileAccess::kRead, links);
  if (!opened) return std::nullopt;
  std::string bytes;
  char buffer[16384];
  size_t count;
  while ((count = std::fread(buffer, 1, sizeof buffer, opened.Stream())) > 0) {
    bytes.append(buffer, count);
  }
  if (std::ferror(opened.Stream())) {
    opened.Fail(FileFault::kSystem, errno);
    return std::nullopt;
  }
  return bytes;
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

bool WriteAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t count = write(fd, bytes.data(), bytes.size());
    if (count > 0) {
      bytes.remove_prefix(static_cast<size_t>(count));
    } else if (count < 0 && errno != EINTR) {
      return false;
    }
  }
  return true;
}

void SyncFolderOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  const std::string folder = slash == std::string::npos ? "." : path.substr(0, slash + 1);
  const int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  fsync(fd);
  close(fd);
}

}  // namespace mirel
