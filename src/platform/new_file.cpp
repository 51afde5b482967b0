#include "platform/new_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>

#include "platform/errno_text.h"
#include "platform/files.h"

namespace mirel {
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
