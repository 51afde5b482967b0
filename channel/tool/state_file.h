// Reads a module state saved by the emulator (its JSON form, module_state.h): the words of the
// last command of each code ("rawWords") are decoded again as the module decodes them, and the
// filter's taps with whether they are in force come from "fir". The decoded groups beside them
// are not read: they follow from the words.
//
// Outside input: any text is refused or read, never more.
//
// Thread safety: a pure function.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "module_state.h"

namespace mirel::channel {

// The state, or nothing with the reason in error.
std::optional<emu::ModuleState> ReadStateJson(std::string_view text, std::string& error);

}  // namespace mirel::channel
