// How GoogleTest prints an action's result: its kind and text.
#pragma once

#include <ostream>

#include "actions/action_result.h"

namespace mirel {

inline void PrintTo(const ActionResult& result, std::ostream* out) {
  static constexpr const char* kKinds[] = {"done", "refused", "command failed", "file missing",
                                           "file refused"};
  *out << kKinds[static_cast<int>(result.kind)];
  if (!result.text.empty()) *out << ": " << result.text;
}

}  // namespace mirel
