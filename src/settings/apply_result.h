// How sending settings to the modules went: every module command and characteristic file was
// taken, or the first one that failed, with its alarm line (the protocol text without its time
// stamp). An apply may go on after a failure; the later failures have their protocol lines too.
//
// Thread safety: a value; user-interface thread like the applies that make it.
#pragma once

#include <string>
#include <utility>

namespace mirel {

class [[nodiscard]] ApplyResult {
 public:
  enum class Failure {
    kNone,
    kCommand,  // a module did not take a command
    kFile,     // a characteristic file could not be read
  };

  static ApplyResult Done() { return {}; }
  static ApplyResult CommandFailed(std::string alarm) {
    return ApplyResult(Failure::kCommand, std::move(alarm));
  }
  static ApplyResult FileFailed(std::string alarm) {
    return ApplyResult(Failure::kFile, std::move(alarm));
  }

  bool Ok() const { return failure_ == Failure::kNone; }
  Failure Kind() const { return failure_; }
  const std::string& Alarm() const { return alarm_; }

  // The first failure of a sequence of applies: this one's, else later's.
  ApplyResult& operator+=(ApplyResult later) {
    if (Ok()) *this = std::move(later);
    return *this;
  }

 private:
  ApplyResult() = default;
  ApplyResult(Failure failure, std::string alarm) : failure_(failure), alarm_(std::move(alarm)) {}

  Failure failure_ = Failure::kNone;
  std::string alarm_;
};

}  // namespace mirel
