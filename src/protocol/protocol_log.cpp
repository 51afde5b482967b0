#include "protocol/protocol_log.h"

#include <algorithm>

#include "platform/cp1251.h"
#include "platform/files.h"
#include "platform/number_text.h"

namespace mirel {
namespace {

constexpr char kLineEnd[] = "\r\n";
// Runs are set apart by CR CR LF: what a CR LF written through a text-mode file became, and what
// existing protocol files hold between their runs.
constexpr char kRunSeparator[] = "\r\r\n";

}  // namespace

std::string FormatProtocolLine(const LocalTime& time, const std::string& text) {
  return FormatC("%02d.%02d.%04d %02d:%02d:%02d  ", time.day, time.month, time.year, time.hour,
                 time.minute, time.second) +
         text;
}

ProtocolLog::ProtocolLog(Clock& clock, std::string filePath)
    : clock_(clock), filePath_(std::move(filePath)) {}

ProtocolLog::~ProtocolLog() { CloseFile(); }

void ProtocolLog::OpenFile() {
  if (file_ != nullptr) return;
  file_ = OpenRegularFile(filePath_, FileAccess::kAppend).Release();
  if (file_ == nullptr) return;
  std::fputs(kRunSeparator, file_);
  std::fflush(file_);
}

void ProtocolLog::CloseFile() {
  if (file_ == nullptr) return;
  std::fclose(file_);
  file_ = nullptr;
}

void ProtocolLog::WriteProtocol(const std::string& text) {
  const std::string line = FormatProtocolLine(clock_.Now(), text);
  lines_.Append(line);
  if (listener_) listener_(line);
  if (copy_ != nullptr) {
    std::string shown = line;
    std::replace_if(
        shown.begin(), shown.end(), [](char c) { return c == '\r' || c == '\n'; }, ' ');
    shown += '\n';
    std::fwrite(shown.data(), 1, shown.size(), copy_);
    std::fflush(copy_);
    std::clearerr(copy_);
  }
  if (file_ == nullptr) return;
  // Each line goes to the disk at once, so that a crash loses none of the lines before it.
  const std::string bytes = Utf8ToCp1251(line) + kLineEnd;
  std::fwrite(bytes.data(), 1, bytes.size(), file_);
  std::fflush(file_);
  std::clearerr(file_);  // a failed line is lost for the file only; the next one is tried again
}

}  // namespace mirel
