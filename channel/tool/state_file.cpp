#include "state_file.h"

#include <charconv>
#include <nlohmann/json.hpp>
#include <vector>

namespace mirel::channel {
namespace {

using Json = nlohmann::json;

constexpr size_t kLongestCommandWords = 128;
// The saved state nests three deep; the parser recurses, so deeper text is refused before it.
constexpr int kDeepestNesting = 16;

bool NestsTooDeep(std::string_view text) {
  int depth = 0;
  bool inString = false;
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (inString) {
      if (c == '\\') {
        ++i;  // the escaped character
      } else if (c == '"') {
        inString = false;
      }
    } else if (c == '"') {
      inString = true;
    } else if (c == '[' || c == '{') {
      if (++depth > kDeepestNesting) return true;
    } else if (c == ']' || c == '}') {
      --depth;
    }
  }
  return false;
}

bool IsInteger(const Json& value, long long low, long long high) {
  if (!value.is_number_integer()) return false;
  const long long v =
      value.is_number_unsigned()
          ? static_cast<long long>(std::min<uint64_t>(value.get<uint64_t>(), 1ull << 62))
          : value.get<long long>();
  return v >= low && v <= high;
}

std::optional<int> CommandCodeOf(const std::string& key) {
  int code = 0;
  const auto [end, failure] = std::from_chars(key.data(), key.data() + key.size(), code);
  if (failure != std::errc() || end != key.data() + key.size() || code < 0 || code > 65535) {
    return std::nullopt;
  }
  return code;
}

bool ReadWords(const Json& rawWords, emu::ModuleState& state, std::string& error) {
  if (!rawWords.is_object()) {
    error = "\"rawWords\" is not an object";
    return false;
  }
  for (const auto& [key, words] : rawWords.items()) {
    const std::optional<int> code = CommandCodeOf(key);
    if (!code || !words.is_array() || words.empty() || words.size() > kLongestCommandWords) {
      error = "\"rawWords\": \"" + key + "\" is no command";
      return false;
    }
    if (*code == static_cast<int>(emu::CommandCode::FirBlock)) continue;  // the taps come whole
    std::vector<uint8_t> payload;
    for (const Json& word : words) {
      if (!IsInteger(word, 0, 65535)) {
        error = "\"rawWords\": \"" + key + "\" holds a value that is no 16-bit word";
        return false;
      }
      const auto value = word.get<uint16_t>();
      payload.push_back(static_cast<uint8_t>(value & 0xFF));
      payload.push_back(static_cast<uint8_t>(value >> 8));
    }
    if (words[0].get<uint16_t>() != *code ||
        emu::DecodeCommand(payload, state).status != emu::CommandStatus::Ok) {
      error = "\"rawWords\": \"" + key + "\" is not a command the module takes";
      return false;
    }
  }
  return true;
}

bool ReadFir(const Json& fir, emu::ModuleState& state, std::string& error) {
  if (fir.is_null()) return true;
  const auto taps = fir.find("taps");
  if (!fir.is_object() || taps == fir.end() || !taps->is_array() ||
      taps->size() != static_cast<size_t>(emu::kFirTapCount)) {
    error = "\"fir\" has no 510 taps";
    return false;
  }
  emu::FirState loaded;
  for (size_t i = 0; i < taps->size(); ++i) {
    if (!IsInteger((*taps)[i], -32768, 32767)) {
      error = "\"fir\": a tap is no 16-bit value";
      return false;
    }
    loaded.taps[i] = (*taps)[i].get<int16_t>();
    loaded.loaded.set(i);
  }
  const auto inForce = fir.find("inForce");
  loaded.inForce = inForce == fir.end() || (inForce->is_boolean() && inForce->get<bool>());
  const auto blocks = fir.find("blocks");
  if (blocks != fir.end() && IsInteger(*blocks, 0, 1 << 30)) loaded.blocks = blocks->get<int>();
  state.fir = loaded;
  return true;
}

}  // namespace

std::optional<emu::ModuleState> ReadStateJson(std::string_view text, std::string& error) {
  if (NestsTooDeep(text)) {
    error = "nested too deep";
    return std::nullopt;
  }
  const Json json = Json::parse(text.begin(), text.end(), nullptr, false);
  if (json.is_discarded() || !json.is_object()) {
    error = "not a JSON object";
    return std::nullopt;
  }
  emu::ModuleState state;
  const auto rawWords = json.find("rawWords");
  if (rawWords == json.end()) {
    error = "no \"rawWords\"";
    return std::nullopt;
  }
  if (!ReadWords(*rawWords, state, error)) return std::nullopt;
  const auto fir = json.find("fir");
  if (fir != json.end() && !ReadFir(*fir, state, error)) return std::nullopt;
  return state;
}

}  // namespace mirel::channel
