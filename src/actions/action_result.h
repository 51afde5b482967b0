// What an operator action did: one closed set of results, each with the text a caller shows or
// sends on.
//
// Thread safety: a value.
#pragma once

#include <string>
#include <utility>

#include "settings/apply_result.h"

namespace mirel {

struct ActionResult {
  enum class Kind {
    kDone,           // carried out, or there was nothing to do
    kRefused,        // not possible now, nothing was changed; text: the warning the operator gets
    kCommandFailed,  // a module did not take a command; text: its alarm line
    kFileMissing,    // text: the file's name
    kFileRefused,    // a file could not be read or written, or a value in it failed its check;
                     // text: the alarm line
  };

  static ActionResult Done() { return {Kind::kDone, {}}; }
  static ActionResult Refused(std::string warning) { return {Kind::kRefused, std::move(warning)}; }
  static ActionResult FileMissing(std::string file) {
    return {Kind::kFileMissing, std::move(file)};
  }
  static ActionResult FileRefused(std::string alarm) {
    return {Kind::kFileRefused, std::move(alarm)};
  }
  // The result of sending settings: a failed command, a characteristic file that could not be
  // read, or done.
  static ActionResult Of(const ApplyResult& applied) {
    switch (applied.Kind()) {
      case ApplyResult::Failure::kCommand:
        return {Kind::kCommandFailed, applied.Alarm()};
      case ApplyResult::Failure::kFile:
        return FileRefused(applied.Alarm());
      case ApplyResult::Failure::kNone:
        break;
    }
    return Done();
  }

  bool IsDone() const { return kind == Kind::kDone; }
  // The first failure of a sequence of actions: this one's, else later's.
  ActionResult& operator+=(const ActionResult& later) {
    if (IsDone()) *this = later;
    return *this;
  }
  bool operator==(const ActionResult&) const = default;

  Kind kind = Kind::kDone;
  std::string text;
};

}  // namespace mirel
