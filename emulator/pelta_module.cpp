#include "pelta_module.h"

namespace mirel::emu {

PeltaModule::PeltaModule(Clock& clock) : clock_(clock) {}

void PeltaModule::HostWrite(uint8_t, uint32_t) {}

bool PeltaModule::HostRead(uint8_t&) { return false; }

int PeltaModule::HostQueued() { return 0; }

ModemLines PeltaModule::Lines() const { return {}; }

}  // namespace mirel::emu
