#include "platform/new_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>

#include "platform/errno_text.h"

namespace mirel {
namespace {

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

// Makes the new name durable; a folder that cannot be synced costs only that.
void SyncFolderOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  const std::string folder = slash == std::string::npos ? "." : path.substr(0, slash + 1);
  const int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  fsync(fd);
  close(fd);
}

}  // namespace

NewFileResult WriteNewFile(const std::string& path, std::string_view bytes, std::string& error) {
  static std::atomic<unsigned> serial{0};
  const std::string temporary =
      path + ".tmp" + std::to_string(getpid()) + "-" + std::to_string(serial++);
  const int fd = open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  if (fd < 0) {
    error = path + ": " + ErrnoText(errno);
    return NewFileResult::kFailed;
  }
  bool done = WriteAll(fd, bytes) && fsync(fd) == 0;
  int failure = errno;
  if (close(fd) != 0 && done) {
    done = false;
    failure = errno;
  }
  if (done && link(temporary.c_str(), path.c_str()) != 0) {
    done = false;
    failure = errno;
  }
  unlink(temporary.c_str());
  if (done) {
    SyncFolderOf(path);
    return NewFileResult::kWritten;
  }
  if (failure == EEXIST) return NewFileResult::kNameTaken;
  error = path + ": " + ErrnoText(failure);
  return NewFileResult::kFailed;
}

}  // namespace mirel
