#include "remote/action_results.h"

namespace mirel::remote {

void Report(RemoteCall& call, const ActionResult& result) {
  switch (result.kind) {
    case ActionResult::Kind::kDone:
      return;
    case ActionResult::Kind::kRefused:
      return call.Fail(ScpiError::kSettingsConflict, result.text);
    case ActionResult::Kind::kCommandFailed:
    case ActionResult::Kind::kFileRefused:
      return call.Fail(ScpiError::kExecutionError, result.text);
    case ActionResult::Kind::kFileMissing:
      return call.Fail(ScpiError::kFileNameNotFound, result.text);
  }
}

}  // namespace mirel::remote
