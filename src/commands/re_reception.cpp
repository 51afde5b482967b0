#include <algorithm>
#include <array>
#include <cmath>
#include <optional>
#include <string>

#include "commands/command_codes.h"
#include "commands/command_rules.h"
#include "commands/file_names.h"
#include "commands/module_commands.h"
#include "commands/synthesis.h"

namespace mirel {
namespace {

constexpr int kTapsPerBlock = 125;
constexpr int kBlockHeaderWords = 3;  // code, first index, index after the last tap
constexpr long double kTapScale = 32768.0L;

// The taps as the module takes them: last first, each trunc(tap * 32768) modulo 2^16. Nothing
// when the module would be left without a signal path: a tap that is not finite (an extreme
// characteristic overflows the synthesis) or every word zero (the channel would go silent).
std::optional<std::array<uint16_t, kTapCapacity>> TapWords(const TapTable& table) {
  std::array<uint16_t, kTapCapacity> words{};
  bool anyNonZero = false;
  for (int sent = 0; sent < table.count; ++sent) {
    const float tap = table.taps[table.count - 1 - sent];
    if (!std::isfinite(tap)) return std::nullopt;
    words[sent] = static_cast<uint16_t>(Truncate(tap * kTapScale));
    anyNonZero = anyNonZero || words[sent] != 0;
  }
  if (!anyNonZero) return std::nullopt;
  return words;
}

}  // namespace

int16_t ModuleCommands::SetReReception(float FormFiltr_N, int channel) {
  ChannelSettings& s = Current(channel);
  // Negated so that NaN also takes the section-count branch and passes through Clamp.
  if (!(FormFiltr_N < 0.0f)) {
    s.FormFiltr_N = parameters::kFormFiltr_N.command.Clamp(FormFiltr_N);
    // The module counts half sections.
    const std::array<uint16_t, 2> words = {Code(CommandCode::SetSectionCount),
                                           ScaledWord(s.FormFiltr_N, 2.0L)};
    return Send(words, channel);
  }
  // Stored as given, without Clamp, and kept even when the load returns 0.
  s.FormFiltr_N = FormFiltr_N;
  return LoadImpulseResponse(channel);
}

// Sends the taps in blocks of at most 125; stops at the first refused block. Taps that cannot
// carry a signal are not sent: that is a failure, not a success.
int16_t ModuleCommands::LoadImpulseResponse(int channel) {
  if (amplitudeTable_.count < 2 || groupDelayTable_.count < 2) return 0;
  const TapTable table = SynthesiseTaps(amplitudeTable_, groupDelayTable_);
  const std::optional<std::array<uint16_t, kTapCapacity>> taps = TapWords(table);
  if (!taps) return 0;
  std::array<uint16_t, kBlockHeaderWords + kTapsPerBlock> words{};
  for (int first = 0; first < table.count; first += kTapsPerBlock) {
    const int after = std::min<int>(first + kTapsPerBlock, table.count);
    words[0] = Code(CommandCode::LoadImpulseResponse);
    words[1] = static_cast<uint16_t>(first);
    words[2] = static_cast<uint16_t>(after);
    std::copy(taps->begin() + first, taps->begin() + after, words.begin() + kBlockHeaderWords);
    if (Send(words.data(), kBlockHeaderWords + after - first, channel) == 0) return 0;
  }
  return 1;
}

int16_t ModuleCommands::ReadAmplitudeFile(std::string_view name, int channel) {
  return ReadNamedFile(name, amplitudeTable_, Current(channel).FormFiltrAmp_Name);
}

int16_t ModuleCommands::ReadGroupDelayFile(std::string_view name, int channel) {
  return ReadNamedFile(name, groupDelayTable_, Current(channel).FormFiltrGrD_Name);
}

int16_t ModuleCommands::ReadNamedFile(std::string_view name, CharacteristicTable& table,
                                      FileNameField& nameField) {
  // From a copy: name may be the field's own text.
  const std::string path(name);
  const int16_t result = ReadRecordedCharacteristicFile(path, table);
  // A failed read leaves the previous name in the settings.
  if (result == kReadOk) SetFileName(nameField, path);
  return result;
}

}  // namespace mirel
