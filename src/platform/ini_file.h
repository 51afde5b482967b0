// Initialisation files: sections in square brackets, "key=value" lines, ';' comment lines. Stored
// in code page 1251 with CR LF line ends (LF-only files read as well); names and values are UTF-8
// in the program. Section and key names compare without ASCII letter case; white space around
// names and values is ignored; a value in matching quotes (" or ') loses them on reading. Where a
// name occurs twice, the first section and, in it, the first key count.
//
// The read functions parse the file anew on every call (microseconds for a typical configuration,
// see bench_ini_file), so a read always sees the last write, whoever made it. Writes go through an
// IniFileEdit: any number of keys, one replacement of the file.
//
// Thread safety: the free functions may be called from any thread; the writes of IniFileEdit
// within the process are serialised by one lock so that no read-modify-write loses another's key.
// An IniFile or IniFileEdit object is not shared between threads.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/files.h"

namespace mirel {

// Longest value a read returns, in characters: the platform's 80-byte buffer less its terminator.
inline constexpr size_t kIniValueMaxChars = 79;

// The text of one file, parsed once for many look-ups and for computing an edited copy.
class IniFile {
 public:
  // bytes: the file's content in code page 1251; any bytes are accepted.
  explicit IniFile(std::string bytes = {});

  // The value of key in section (unquoted, cut to kIniValueMaxChars), or nothing when the section
  // or the key is missing.
  std::optional<std::string> Find(std::string_view section, std::string_view key) const;

  // The file's bytes with key in section set to value: an existing key keeps its line up to the
  // '=' and takes value after it, a new key goes after the last line of its section, a new section
  // at the end of the file; all other bytes stay as they are. value is stored byte for byte as
  // given (" 5" keeps its blank; Find skips it). Nothing when a name is empty or would not read
  // back as the same name, or when a text holds a line break.
  std::optional<std::string> WithValue(std::string_view section, std::string_view key,
                                       std::string_view value) const;

  // The file's bytes as given.
  const std::string& Bytes() const { return bytes_; }

 private:
  enum class LineKind { kOther, kSection, kKey };
  struct Line {
    size_t contentEnd = 0;  // end of the text before the line end
    size_t next = 0;        // first byte of the next line
    LineKind kind = LineKind::kOther;
    bool blank = true;
    size_t nameBegin = 0;  // section or key name before trimming [nameBegin, nameEnd)
    size_t nameEnd = 0;
    size_t afterEquals = 0;  // key lines: the first byte after the '='
    size_t valueBegin = 0;   // key lines: trimmed value [valueBegin, valueEnd)
    size_t valueEnd = 0;
  };
  struct Position {
    std::optional<size_t> section;  // index of the section line
    std::optional<size_t> key;      // index of the key line
    size_t lastOfSection = 0;       // index of the section's last line that is not blank
  };

  void Parse();
  std::string_view Name(const Line& line) const;
  // section and key in CP1251, trimmed.
  Position Locate(std::string_view section, std::string_view key) const;
  // The line end for added lines: LF in a file whose first line ends in a bare LF, else CR LF.
  std::string_view LineEnd() const;

  std::string bytes_;
  std::vector<Line> lines_;
};

// The file at path, parsed; a missing or unreadable file reads as a file without sections.
IniFile ReadIniFile(const std::string& path);

// The value of key in section of file, cut to kIniValueMaxChars characters; defaultValue when the
// file, the section or the key is missing.
std::string ReadIniString(const std::string& file, const std::string& section,
                          const std::string& key, const std::string& defaultValue);

// The integer the value text begins with (ParseInteger: 32-bit, wrapping; no digits give 0);
// defaultValue when the file, the section or the key is missing.
int32_t ReadIniInt(const std::string& file, const std::string& section, const std::string& key,
                   int32_t defaultValue);

// Changes to the keys of one file, collected in memory and written in one replacement of the
// file, so that the file holds either all of them or none (also when the writer is killed).
class IniFileEdit {
 public:
  // links: Links::kFollow writes through a link at the name to the file it leads to, so that it
  // stays a link; Links::kRefuse never follows one: a link at the name is not written.
  explicit IniFileEdit(std::string file, Links links = Links::kFollow)
      : file_(std::move(file)), links_(links) {}

  // Sets key in section, creating the section and the key as needed, with value byte for byte
  // (IniFile::WithValue). False, and nothing set, where WithValue refuses: a name that would not
  // read back as the same name, a line break in a text.
  bool Set(std::string_view section, std::string_view key, std::string_view value);

  // Writes the file with every value set so far, creating it as needed; every other line of the
  // file is kept byte for byte. The new content goes to a temporary file in the same folder, is
  // synced and renamed over the old file, so a failure (false) leaves the old file as it was and
  // no temporary file behind; a temporary file that a killed process left is removed by the next
  // write. A file marked read-only (no write permission) is not written: false; nor, refusing
  // links, a link at the name (one put there meanwhile is replaced, never written through).
  // Nothing is written when the content would not change.
  bool Commit() const;

 private:
  struct Change {
    std::string section;
    std::string key;
    std::string value;
  };

  std::string file_;
  Links links_;
  std::vector<Change> changes_;
};

}  // namespace mirel
