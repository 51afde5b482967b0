// The channel's reader of saved module states: any text is read or refused, never more. Half of
// the inputs are taken as they come; the other half change bytes of a saved state, so that the
// reader gets past the JSON syntax into its checks of words and taps.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "module_state.h"
#include "state_file.h"

namespace {

std::string SavedState() {
  mirel::emu::ModuleState state;
  const std::vector<std::vector<uint16_t>> commands = {
      {17, 0x78}, {2, 100, 200, 0, 1, 0, 2}, {5, 1, 2}, {10, 44}, {26, 0, 2, 5, 0xFFF0}, {22, 5}};
  for (const auto& words : commands) {
    std::vector<uint8_t> payload;
    for (const uint16_t word : words) {
      payload.push_back(static_cast<uint8_t>(word & 0xFF));
      payload.push_back(static_cast<uint8_t>(word >> 8));
    }
    mirel::emu::DecodeCommand(payload, state);
  }
  return mirel::emu::StateJson(state);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string text(reinterpret_cast<const char*>(data), size);
  if (size > 0 && data[0] % 2 == 1) {
    static const std::string saved = SavedState();
    text = saved;
    for (size_t i = 1; i + 1 < size; i += 2)
      text[data[i] * 7919u % text.size()] = static_cast<char>(data[i + 1]);
  }
  std::string error;
  (void)mirel::channel::ReadStateJson(text, error);
  return 0;
}
