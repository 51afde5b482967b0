// The module states a configuration file leaves in both modules: the file applied by the
// program's own settings layer (the mode from [WorkMode], then every section the mode uses, in
// its order, with its relay codes), its words decoded as a module decodes them. In PSTN the call
// is then put through by the program's exchange emulation: the calling side lifts its handset,
// dials the other's number and the other side answers, so that both lines are connected.
//
// Characteristic files are read by the names the configuration holds, from the working folder.
//
// Thread safety: one thread at a time.
#pragma once

#include <string>
#include <vector>

#include "module_state.h"

namespace mirel::channel {

struct ConfiguredModules {
  bool ok = false;
  std::string error;                // when not ok: why the configuration was refused
  emu::ModuleState modules[2];      // A, B
  std::vector<std::string> alarms;  // protocol lines that report a failure ("АВАРИЯ!")
};

// caller: the side (0 = A, 1 = B) that places the call in PSTN.
ConfiguredModules ModulesFromConfiguration(const std::string& file, int caller);

}  // namespace mirel::channel
