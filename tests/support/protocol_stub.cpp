// TEMPORARY stand-in for the protocol log, so that the link suites build before the real one is
// merged. Delete this file when src/protocol/protocol_log.cpp lands. Lines reach Lines() and the
// listener only; there is no file.
#include <cstdio>

#include "protocol/protocol_log.h"

namespace mirel {

std::string FormatProtocolLine(const LocalTime& time, const std::string& text) {
  char stamp[32];
  std::snprintf(stamp, sizeof stamp, "%02d.%02d.%04d %02d:%02d:%02d  ", time.day, time.month,
                time.year, time.hour, time.minute, time.second);
  return stamp + text;
}

ProtocolLog::ProtocolLog(Clock& clock, std::string filePath)
    : clock_(clock), filePath_(std::move(filePath)) {}

ProtocolLog::~ProtocolLog() = default;

void ProtocolLog::OpenFile() {}

void ProtocolLog::CloseFile() {}

void ProtocolLog::WriteProtocol(const std::string& text) {
  lines_.push_back(FormatProtocolLine(clock_.Now(), text));
  if (listener_) listener_(lines_.back());
}

}  // namespace mirel
