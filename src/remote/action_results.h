// How a remote command answers the result of the operator action it ran.
//
// Thread safety: user-interface thread, like the rows.
#pragma once

#include "actions/action_result.h"
#include "remote/command_table.h"

namespace mirel::remote {

// Done leaves the call as it is; a refusal fails it with -221 "Settings conflict" and the
// warning, a failed module command or a refused file with -200 "Execution error" and the alarm
// line, a missing file with -256 "File name not found" and its name.
void Report(RemoteCall& call, const ActionResult& result);

}  // namespace mirel::remote
