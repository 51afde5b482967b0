// The file system as the core uses it: the one way a file named by the program is opened, whether
// a file exists, which files match a wildcard.
#pragma once

#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace mirel {

enum class FileAccess {
  kRead,    // from the start
  kAppend,  // writing at the end; a missing file is created
};

// What an open does with a symbolic link at the name: the operator's own choices follow it; a
// name a remote client gives refuses it, so that a link cannot lead the client's read or write
// out of the working folder.
enum class Links { kFollow, kRefuse };

// Why OpenRegularFile opened no file.
enum class FileFault {
  kNone,        // it did
  kMissing,     // nothing stands at the name (for appending: its folder is missing)
  kNotRegular,  // a folder, a FIFO, a device, a socket
  kLink,        // a symbolic link, and the open refused links
  kSystem,      // another failure: the system's text says which
};

// A file opened by OpenRegularFile: its stream, or why there is none. The stream is closed with the
// object unless it was released.
class OpenedFile {
 public:
  std::FILE* Stream() const { return stream_.get(); }
  explicit operator bool() const { return stream_ != nullptr; }
  FileFault Fault() const { return fault_; }
  bool Missing() const { return fault_ == FileFault::kMissing; }
  // Why the open failed, for a message: "no such file", "not a regular file", "a symbolic link",
  // or the system's text.
  const std::string& Problem() const { return problem_; }
  // Hands the stream to the caller, who closes it with fclose.
  std::FILE* Release() { return stream_.release(); }

 private:
  friend OpenedFile OpenRegularFile(const std::string& path, FileAccess access, Links links);
  friend std::optional<std::string> ReadRegularFile(const std::string& path, Links links,
                                                    OpenedFile& opened);
  struct Closer {
    void operator()(std::FILE* stream) const { std::fclose(stream); }
  };
  // Sets the fault and its text; error: the errno of a kSystem fault.
  void Fail(FileFault fault, int error = 0);
  std::unique_ptr<std::FILE, Closer> stream_;
  FileFault fault_ = FileFault::kNone;
  std::string problem_;
};

// Opens the file at path when it is a regular file, and refuses anything else (a folder, a FIFO, a
// device, a socket) as "not a regular file". A link at the name (its last part) is followed, or
// with Links::kRefuse refused as "a symbolic link" without being followed (O_NOFOLLOW). The open
// never blocks: a FIFO without a writer or a device that waits for a carrier cannot stall the
// program. The kind is checked on the opened file, so a file put in place of the name meanwhile
// cannot slip through. Every file the program reads or writes by name is opened here.
OpenedFile OpenRegularFile(const std::string& path, FileAccess access,
                           Links links = Links::kFollow);

// The whole content of the regular file at path, opened by OpenRegularFile for reading; nothing
// when it could not be opened or read, and opened tells why.
std::optional<std::string> ReadRegularFile(const std::string& path, Links links,
                                           OpenedFile& opened);

// True when path names a regular file (a link is followed).
bool FileExists(const std::string& path);

// The regular files of the current folder whose names match pattern ("*" any run of characters,
// "?" one character). Letters compare without case, so that "*.cma" also finds "AFC1.CMA" copied
// from a case-blind file system. Sorted without regard to case, names that differ only in case in
// byte order. An unreadable folder gives an empty list.
std::vector<std::string> ListFiles(const std::string& pattern);

// Writes every byte to fd, resuming after a partial write or an interrupt; false on an error,
// which errno tells.
bool WriteAll(int fd, std::string_view bytes);

// Makes a name just created or renamed in path's folder durable; a folder that cannot be synced
// costs only that.
void SyncFolderOf(const std::string& path);

}  // namespace mirel
