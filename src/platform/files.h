// The file system as the core uses it: the one way a file named by the program is opened, whether
// a file exists, which files match a wildcard.
#pragma once

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace mirel {

enum class FileAccess {
  kRead,    // from the start
  kAppend,  // writing at the end; a missing file is created
};

// A file opened by OpenRegularFile: its stream, or why there is none. The stream is closed with the
// object unless it was released.
class OpenedFile {
 public:
  std::FILE* Stream() const { return stream_.get(); }
  explicit operator bool() const { return stream_ != nullptr; }
  // Nothing stands at the name (for appending: its folder is missing).
  bool Missing() const { return missing_; }
  // Why the open failed, for a message: "no such file", "not a regular file", or the system's text.
  const std::string& Problem() const { return problem_; }
  // Hands the stream to the caller, who closes it with fclose.
  std::FILE* Release() { return stream_.release(); }

 private:
  friend OpenedFile OpenRegularFile(const std::string& path, FileAccess access);
  struct Closer {
    void operator()(std::FILE* stream) const { std::fclose(stream); }
  };
  std::unique_ptr<std::FILE, Closer> stream_;
  bool missing_ = false;
  std::string problem_;
};

// Opens the file at path (a link is followed) when it is a regular file, and refuses anything else
// (a folder, a FIFO, a device, a socket) as "not a regular file". The open never blocks: a FIFO
// without a writer or a device that waits for a carrier cannot stall the program. The kind is
// checked on the opened file, so a file put in place of the name meanwhile cannot slip through.
// Every file the program reads or writes by name is opened here.
OpenedFile OpenRegularFile(const std::string& path, FileAccess access);

// True when path names a regular file (a link is followed).
bool FileExists(const std::string& path);

// The regular files of the current folder whose names match pattern ("*" any run of characters,
// "?" one character). Letters compare without case, so that "*.cma" also finds "AFC1.CMA" copied
// from a case-blind file system. Sorted without regard to case, names that differ only in case in
// byte order. An unreadable folder gives an empty list.
std::vector<std::string> ListFiles(const std::string& pattern);

}  // namespace mirel
