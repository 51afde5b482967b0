#include "protocol/protocol_log.h"

#include <iconv.h>

#include <cerrno>
#include <cstdio>

namespace mirel {
namespace {

// The file holds code page 1251; a character it cannot hold is stored as '?'.
std::string ToCp1251(const std::string& utf8) {
  iconv_t converter = iconv_open("CP1251", "UTF-8");
  if (converter == reinterpret_cast<iconv_t>(-1)) return utf8;
  std::string out(utf8.size(), '\0');  // CP1251 never needs more bytes than UTF-8
  char* in = const_cast<char*>(utf8.data());
  size_t inLeft = utf8.size();
  char* dest = out.data();
  size_t destLeft = out.size();
  while (inLeft > 0) {
    if (iconv(converter, &in, &inLeft, &dest, &destLeft) != static_cast<size_t>(-1)) break;
    if (errno != EILSEQ && errno != EINVAL) break;
    // Skip the unconvertible sequence: its lead byte and any continuation bytes.
    do {
      ++in;
      --inLeft;
    } while (inLeft > 0 && (static_cast<unsigned char>(*in) & 0xC0) == 0x80);
    *dest++ = '?';
    --destLeft;
  }
  iconv_close(converter);
  out.resize(out.size() - destLeft);
  return out;
}

constexpr size_t kFileBufferSize = 512;

}  // namespace

std::string FormatProtocolLine(const LocalTime& time, const std::string& text) {
  char stamp[32];
  std::snprintf(stamp, sizeof stamp, "%02d.%02d.%04d %02d:%02d:%02d  ", time.day, time.month,
                time.year, time.hour, time.minute, time.second);
  return stamp + text;
}

ProtocolLog::ProtocolLog(Clock& clock, std::string filePath)
    : clock_(clock), filePath_(std::move(filePath)) {}

ProtocolLog::~ProtocolLog() { CloseFile(); }

void ProtocolLog::OpenFile() {
  if (file_ != nullptr) return;
  file_ = std::fopen(filePath_.c_str(), "ab");
  if (file_ == nullptr) return;
  std::setvbuf(file_, nullptr, _IOFBF, kFileBufferSize);
  // The run separator: a line end written through a text-mode file that itself stores CR LF.
  std::fputs("\r\r\n", file_);
}

void ProtocolLog::CloseFile() {
  if (file_ == nullptr) return;
  std::fclose(file_);
  file_ = nullptr;
}

void ProtocolLog::WriteProtocol(const std::string& text) {
  const std::string line = FormatProtocolLine(clock_.Now(), text);
  lines_.push_back(line);
  if (listener_) listener_(line);
  if (file_ != nullptr) {
    const std::string stored = ToCp1251(line) + "\r\n";
    std::fwrite(stored.data(), 1, stored.size(), file_);
  }
}

}  // namespace mirel
