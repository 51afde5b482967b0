#include "platform/ini_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <utility>

#include "platform/cp1251.h"
#include "platform/files.h"
#include "platform/number_text.h"

namespace mirel {
namespace {

bool IsSpace(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

char FoldCase(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool SameName(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (FoldCase(a[i]) != FoldCase(b[i])) return false;
  }
  return true;
}

std::string_view TrimLeft(std::string_view text) {
  while (!text.empty() && IsSpace(text.front())) text.remove_prefix(1);
  return text;
}

std::string_view Trim(std::string_view text) {
  text = TrimLeft(text);
  while (!text.empty() && IsSpace(text.back())) text.remove_suffix(1);
  return text;
}

bool HasLineBreak(std::string_view text) {
  return text.find_first_of("\r\n") != std::string_view::npos;
}

// The value as the platform hands it out: matching outer quotes removed, cut to the buffer.
std::string_view Unquote(std::string_view value) {
  if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
      value.back() == value.front()) {
    value = value.substr(1, value.size() - 2);
  }
  return value.substr(0, kIniValueMaxChars);
}

// Owns a file descriptor.
class Descriptor {
 public:
  explicit Descriptor(int fd) : fd_(fd) {}
  ~Descriptor() {
    if (fd_ >= 0) close(fd_);
  }
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  int Get() const { return fd_; }
  bool Close() { return close(std::exchange(fd_, -1)) == 0; }

 private:
  int fd_;
};

// The bytes of the file at path: empty when there is no such file, nothing when it exists but
// cannot be read (also when it is no regular file).
std::optional<std::string> ReadFileBytes(const std::string& path, Links links = Links::kFollow) {
  OpenedFile file;
  std::optional<std::string> bytes = ReadRegularFile(path, links, file);
  if (!bytes && file.Missing()) return std::string();
  return bytes;
}

// A link is written through, so that it stays a link to the edited file.
std::string ResolveLink(const std::string& path) {
  struct stat info {};
  if (lstat(path.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) return path;
  char* target = realpath(path.c_str(), nullptr);
  if (target == nullptr) return path;
  std::string resolved(target);
  std::free(target);
  return resolved;
}

constexpr std::string_view kTemporaryMark = ".tmp";

// The name of the temporary file for path: path + ".tmp" + pid + "-" + serial.
std::string TemporaryName(const std::string& path, unsigned serial) {
  return path + std::string(kTemporaryMark) + std::to_string(getpid()) + "-" +
         std::to_string(serial);
}

// Removes the temporary files of path that a process which no longer exists left behind when it
// was killed between creating one and renaming it.
void RemoveAbandonedTemporaries(const std::string& path) {
  const size_t slash = path.rfind('/');
  const std::string folder = slash == std::string::npos ? "." : path.substr(0, slash);
  const std::string prefix =
      (slash == std::string::npos ? path : path.substr(slash + 1)) + std::string(kTemporaryMark);
  const std::unique_ptr<DIR, int (*)(DIR*)> entries(opendir(folder.c_str()), closedir);
  if (!entries) return;
  while (const dirent* entry = readdir(entries.get())) {
    const std::string_view name(entry->d_name);
    if (name.substr(0, prefix.size()) != prefix) continue;
    const std::string_view rest = name.substr(prefix.size());
    const size_t dash = rest.find('-');
    if (dash == 0 || dash == std::string_view::npos) continue;
    const std::string digits(rest.substr(0, dash));
    if (digits.find_first_not_of("0123456789") != std::string::npos) continue;
    const long pid = std::strtol(digits.c_str(), nullptr, 10);
    if (pid > 0 && kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH) {
      unlink((folder + "/" + std::string(name)).c_str());
    }
  }
}

// Puts bytes in place of the file at path through a synced temporary file in the same folder.
// mode: the permission bits to give the new file, or nothing for the creation default.
bool ReplaceFile(const std::string& path, std::string_view bytes, std::optional<mode_t> mode) {
  static std::atomic<unsigned> serial{0};
  constexpr int kNameAttempts = 100;
  std::string temporary;
  int fd = -1;
  RemoveAbandonedTemporaries(path);
  for (int attempt = 0; attempt < kNameAttempts && fd < 0; ++attempt) {
    temporary = TemporaryName(path, serial++);
    fd = open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0 && errno != EEXIST) return false;
  }
  if (fd < 0) return false;
  Descriptor file(fd);
  if (mode) fchmod(fd, *mode & 07777);  // best effort: not every file system keeps modes
  bool done = WriteAll(fd, bytes) && fsync(fd) == 0;
  done = file.Close() && done;
  done = done && rename(temporary.c_str(), path.c_str()) == 0;
  if (!done) {
    unlink(temporary.c_str());
    return false;
  }
  SyncFolderOf(path);
  return true;
}

// A file nobody may write (no write permission bit at all, which also holds for the superuser),
// or that this process may not write, is not replaced.
bool MarkedReadOnly(const std::string& path, const struct stat& info) {
  return (info.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0 || access(path.c_str(), W_OK) != 0;
}

}  // namespace

IniFile ReadIniFile(const std::string& path) {
  std::optional<std::string> bytes = ReadFileBytes(path);
  return IniFile(bytes ? std::move(*bytes) : std::string());
}

IniFile::IniFile(std::string bytes) : bytes_(std::move(bytes)) { Parse(); }

void IniFile::Parse() {
  const std::string_view text(bytes_);
  for (size_t begin = 0; begin < text.size();) {
    Line line;
    const size_t newline = text.find('\n', begin);
    if (newline == std::string_view::npos) {
      line.contentEnd = line.next = text.size();
    } else {
      line.next = newline + 1;
      line.contentEnd = newline > begin && text[newline - 1] == '\r' ? newline - 1 : newline;
    }
    size_t first = begin;
    size_t last = line.contentEnd;
    while (first < last && IsSpace(text[first])) ++first;
    while (last > first && IsSpace(text[last - 1])) --last;
    line.blank = first == last;
    if (!line.blank && text[first] == '[') {
      const size_t close = text.substr(0, last).rfind(']');
      if (close != std::string_view::npos && close > first) {
        line.kind = LineKind::kSection;
        line.nameBegin = first + 1;
        line.nameEnd = close;
      }
    } else if (!line.blank && text[first] != ';') {
      const size_t equals = text.substr(0, last).find('=', first);
      if (equals != std::string_view::npos) {
        line.kind = LineKind::kKey;
        line.nameBegin = first;
        line.nameEnd = equals;
        line.afterEquals = line.valueBegin = equals + 1;
        while (line.valueBegin < last && IsSpace(text[line.valueBegin])) ++line.valueBegin;
        line.valueEnd = last;
      }
    }
    lines_.push_back(line);
    begin = line.next;
  }
}

std::string_view IniFile::Name(const Line& line) const {
  return Trim(std::string_view(bytes_).substr(line.nameBegin, line.nameEnd - line.nameBegin));
}

IniFile::Position IniFile::Locate(std::string_view section, std::string_view key) const {
  Position position;
  for (size_t i = 0; i < lines_.size(); ++i) {
    const Line& line = lines_[i];
    if (line.kind == LineKind::kSection) {
      if (position.section) break;
      if (SameName(Name(line), section)) position.section = position.lastOfSection = i;
    } else if (position.section) {
      if (!line.blank) position.lastOfSection = i;
      if (!position.key && line.kind == LineKind::kKey && SameName(Name(line), key)) {
        position.key = i;
      }
    }
  }
  return position;
}

std::string_view IniFile::LineEnd() const {
  const size_t newline = bytes_.find('\n');
  return newline != std::string::npos && (newline == 0 || bytes_[newline - 1] != '\r') ? "\n"
                                                                                       : "\r\n";
}

std::optional<std::string> IniFile::Find(std::string_view section, std::string_view key) const {
  const std::string wantedSection = Utf8ToCp1251(Trim(section));
  const std::string wantedKey = Utf8ToCp1251(Trim(key));
  if (wantedKey.empty()) return std::nullopt;
  const Position position = Locate(wantedSection, wantedKey);
  if (!position.key) return std::nullopt;
  const Line& line = lines_[*position.key];
  const std::string_view value =
      std::string_view(bytes_).substr(line.valueBegin, line.valueEnd - line.valueBegin);
  return Cp1251ToUtf8(Unquote(value));
}

std::optional<std::string> IniFile::WithValue(std::string_view section, std::string_view key,
                                              std::string_view value) const {
  const std::string sectionName = Utf8ToCp1251(Trim(section));
  const std::string keyName = Utf8ToCp1251(Trim(key));
  const std::string valueText = Utf8ToCp1251(value);
  // A key must read back as itself: not empty, no '=' in it, not taken for a section or comment.
  const bool keyReadsBack = !keyName.empty() && keyName.find('=') == std::string::npos &&
                            keyName.front() != '[' && keyName.front() != ';';
  if (!keyReadsBack || HasLineBreak(sectionName) || HasLineBreak(keyName) ||
      HasLineBreak(valueText)) {
    return std::nullopt;
  }

  const std::string_view lineEnd = LineEnd();
  const Position position = Locate(sectionName, keyName);
  std::string out;
  if (position.key) {
    const Line& line = lines_[*position.key];
    out.append(bytes_, 0, line.afterEquals).append(valueText).append(bytes_, line.contentEnd);
  } else if (position.section) {
    const Line& last = lines_[position.lastOfSection];
    out.append(bytes_, 0, last.next);
    if (last.next == last.contentEnd) out.append(lineEnd);  // the file ended without a line end
    out.append(keyName).append("=").append(valueText).append(lineEnd);
    out.append(bytes_, last.next);
  } else {
    out = bytes_;
    if (!out.empty() && out.back() != '\n') out.append(lineEnd);
    out.append("[").append(sectionName).append("]").append(lineEnd);
    out.append(keyName).append("=").append(valueText).append(lineEnd);
  }
  return out;
}

std::string ReadIniString(const std::string& file, const std::string& section,
                          const std::string& key, const std::string& defaultValue) {
  return ReadIniFile(file).Find(section, key).value_or(defaultValue);
}

int32_t ReadIniInt(const std::string& file, const std::string& section, const std::string& key,
                   int32_t defaultValue) {
  const std::optional<std::string> value = ReadIniFile(file).Find(section, key);
  return value ? ParseInteger(*value) : defaultValue;
}

bool IniFileEdit::Set(std::string_view section, std::string_view key, std::string_view value) {
  // The refusals of WithValue do not depend on the file's content.
  if (!IniFile().WithValue(section, key, value)) return false;
  changes_.push_back({std::string(section), std::string(key), std::string(value)});
  return true;
}

bool IniFileEdit::Commit() const {
  static std::mutex writeLock;  // guards the read-modify-write of any file by this process
  const std::lock_guard<std::mutex> guard(writeLock);
  const bool follow = links_ == Links::kFollow;
  const std::string target = follow ? ResolveLink(file_) : file_;
  struct stat info {};
  const bool exists = (follow ? stat(target.c_str(), &info) : lstat(target.c_str(), &info)) == 0;
  if (exists && (S_ISLNK(info.st_mode) || MarkedReadOnly(target, info))) return false;
  const std::optional<std::string> bytes = ReadFileBytes(target, links_);
  if (!bytes) return false;
  std::string updated = *bytes;
  for (const Change& change : changes_) {  // each passed Set's check
    updated = *IniFile(std::move(updated)).WithValue(change.section, change.key, change.value);
  }
  if (updated == *bytes) return true;
  return ReplaceFile(target, updated, exists ? std::optional<mode_t>(info.st_mode) : std::nullopt);
}

}  // namespace mirel
