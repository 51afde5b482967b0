// The campaign commands, on the program's one campaign (remote/program_campaign.h), which the
// desk's menu " &Сценарий " shows and drives too:
//
//   CAMPaign:LOAD "<file>"   reads a campaign file of the working folder: a plain name ending in
//                            .txt of a regular file, never a symbolic link, else -224; a missing
//                            file -256 (remote/file_name_rules.h); a file the reader refuses -224
//                            with its first error ("line 3: Undefined header") and the count of
//                            all; -221 while a run is under way. The protocol records the client.
//   CAMPaign:RUN             starts the campaign loaded from its first step
//   CAMPaign:PAUSe           pauses the run; asked for while a step applies, it takes effect once
//                            the step is applied
//   CAMPaign:CONTinue        continues the paused run, or takes back a pause not yet in effect
//   CAMPaign:STOP            stops the run; the settings of the last applied step stay in force
//   CAMPaign:STATe?          <step>,<total>,<state>: the current or last step (0 before the first),
//                            the steps of the campaign loaded (0 for none) and IDLE, LOADED,
//                            RUNNING, PAUSED, STOPPED, FINISHED or FAILED
//   CAMPaign:REPort?         the last ended run's report files as "<csv>","<json>"; two empty
//                            strings before a run ended and when they could not be written
//
// A request that does not apply now (a run without a campaign loaded or while one is under way, a
// pause outside a run, ...) is -221 with the reason. While a run is under way, bit 8 of the
// OPERation condition is set; it falls once the run's report was written.
//
// Thread safety: the rows run on the user-interface thread, like the campaign.
#pragma once

#include <vector>

#include "remote/command_table.h"
#include "remote/program_campaign.h"

namespace mirel::remote {

std::vector<CommandRow> CampaignRows(TForm1& window, ProgramCampaign& campaign);

// True for the rows above, which a campaign file may not hold.
bool IsCampaignRow(const CommandRow& row);

}  // namespace mirel::remote
