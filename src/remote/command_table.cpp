#include "remote/command_table.h"

#include <algorithm>
#include <cfloat>
#include <climits>
#include <cmath>
#include <optional>
#include <stdexcept>

#include "platform/number_text.h"
#include "remote/scpi_units.h"

namespace mirel::remote {
namespace {

char Upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

std::string UpperCase(std::string_view text) {
  std::string upper(text);
  for (char& c : upper) c = Upper(c);
  return upper;
}

// The short form of a mnemonic as a manual writes it: its capitals and digits ("MODule": MOD).
std::string ShortForm(std::string_view mnemonic) {
  std::string shortForm;
  for (const char c : mnemonic)
    if (!(c >= 'a' && c <= 'z')) shortForm.push_back(c);
  return shortForm;
}

bool NamesForm(std::string_view text, std::string_view pattern) {
  const std::string upper = UpperCase(text);
  return upper == UpperCase(pattern) || upper == ShortForm(pattern);
}

bool IsPatternLetter(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_';
}

[[noreturn]] void Malformed(std::string_view header, const char* why) {
  throw std::invalid_argument("command pattern \"" + std::string(header) + "\": " + why);
}

// "1-2" of "<1-2>".
void ParseSuffixRange(std::string_view header, std::string_view range, int& minimum, int& maximum) {
  const size_t dash = range.find('-');
  if (dash == std::string_view::npos || dash == 0 || dash + 1 == range.size())
    Malformed(header, "a suffix range is written <low-high>");
  minimum = std::stoi(std::string(range.substr(0, dash)));
  maximum = std::stoi(std::string(range.substr(dash + 1)));
  if (minimum < 0 || maximum < minimum) Malformed(header, "the suffix range is empty");
}

// The suffix a mnemonic ends in, when its letters name the node; INT_MAX for more digits than
// any range holds. Nothing when the mnemonic does not name the node.
std::optional<int> SuffixOf(std::string_view mnemonic, bool suffixed, const std::string& longForm,
                            const std::string& shortForm) {
  const std::string upper = UpperCase(mnemonic);
  if (upper == longForm || upper == shortForm) return suffixed ? 1 : 0;
  if (!suffixed) return std::nullopt;
  size_t letters = upper.size();
  while (letters > 0 && upper[letters - 1] >= '0' && upper[letters - 1] <= '9') --letters;
  if (letters == upper.size()) return std::nullopt;
  const std::string name = upper.substr(0, letters);
  if (name != longForm && name != shortForm) return std::nullopt;
  long long suffix = 0;
  for (size_t i = letters; i < upper.size() && suffix <= INT_MAX; ++i)
    suffix = suffix * 10 + (upper[i] - '0');
  return suffix > INT_MAX ? INT_MAX : static_cast<int>(suffix);
}

// A number as the row's kind keeps it. Beyond the float range a number stays as it is (out of
// every range); converting it would be undefined.
double Converted(ParameterKind kind, double number) {
  if (kind == ParameterKind::kInteger) return std::round(number);
  if (kind == ParameterKind::kSingle && std::fabs(number) <= FLT_MAX)
    return static_cast<float>(number);
  return number;
}

bool IsNumeric(ParameterKind kind) {
  return kind == ParameterKind::kNumber || kind == ParameterKind::kInteger ||
         kind == ParameterKind::kSingle;
}

// MINimum, MAXimum or DEFault: the spec's value of that name.
std::optional<double> NamedValue(const ParameterSpec& spec, std::string_view name) {
  if (NamesForm(name, "MINimum")) return spec.minimum;
  if (NamesForm(name, "MAXimum")) return spec.maximum;
  if (NamesForm(name, "DEFault")) return spec.defaultValue;
  return std::nullopt;
}

// A number in the spec's unit, or the suffix error.
ScpiError InSpecUnit(const ParameterSpec& spec, const ProgramData& data, double& number) {
  number = data.number;
  if (data.suffix.empty()) return ScpiError::kNoError;
  if (spec.unit.empty()) return ScpiError::kSuffixNotAllowed;
  const std::optional<double> converted = InUnit(data.number, data.suffix, spec.unit);
  if (!converted) return ScpiError::kSuffixNotAllowed;
  number = *converted;
  return ScpiError::kNoError;
}

// A number as a query answers it: integers without a point, floats to their precision.
std::string NumberText(ParameterKind kind, double number) {
  if (kind == ParameterKind::kInteger) return FormatC("%.0f", number);
  return FormatC(kind == ParameterKind::kSingle ? "%.7g" : "%.15g", number);
}

ParameterSpec Spec(ParameterKind kind) {
  ParameterSpec spec;
  spec.kind = kind;
  return spec;
}

ParameterSpec Numeric(ParameterKind kind, double minimum, double maximum) {
  ParameterSpec spec = Spec(kind);
  spec.minimum = minimum;
  spec.maximum = maximum;
  spec.defaultValue = std::clamp(0.0, minimum, maximum);
  return spec;
}

}  // namespace

std::string ShortHeader(std::string_view pattern, const std::vector<int>& suffixes) {
  std::string header = pattern.starts_with('*') ? "" : ":";
  size_t suffix = 0;
  for (size_t i = 0; i < pattern.size(); ++i) {
    const char c = pattern[i];
    if (c == '[') {
      i = pattern.find(']', i);
    } else if (c == '<') {
      i = pattern.find('>', i);
      header += std::to_string(suffixes.at(suffix++));
    } else if (!(c >= 'a' && c <= 'z')) {
      header.push_back(c);
    }
  }
  return header;
}

ParameterSpec NumberParameter(double minimum, double maximum) {
  return Numeric(ParameterKind::kNumber, minimum, maximum);
}
ParameterSpec IntegerParameter(int64_t minimum, int64_t maximum) {
  return Numeric(ParameterKind::kInteger, static_cast<double>(minimum),
                 static_cast<double>(maximum));
}
ParameterSpec SingleParameter(float minimum, float maximum) {
  return Numeric(ParameterKind::kSingle, minimum, maximum);
}
ParameterSpec BooleanParameter() { return Spec(ParameterKind::kBoolean); }
ParameterSpec ChoiceParameter(std::vector<std::string> choices) {
  ParameterSpec spec = Spec(ParameterKind::kChoice);
  spec.choices = std::move(choices);
  return spec;
}
ParameterSpec StringParameter() { return Spec(ParameterKind::kString); }

CommandTable::CommandTable(std::vector<CommandRow> rows) : rows_(std::move(rows)) {
  for (const CommandRow& row : rows_) {
    if (!row.run) Malformed(row.header, "the row has no function");
    patterns_.push_back(Compile(row.header));
    const CommandRow* setter = nullptr;
    if (patterns_.back().query) {
      const std::string_view header = std::string_view(row.header).substr(0, row.header.size() - 1);
      for (const CommandRow& other : rows_)
        if (other.header == header) setter = &other;
    }
    setters_.push_back(setter);
  }
}

CommandTable::Node CommandTable::CompileNode(std::string_view header, std::string_view text,
                                             bool optional) {
  Node node;
  node.optional = optional;
  std::string_view name = text;
  if (const size_t open = text.find('<'); open != std::string_view::npos) {
    if (!text.ends_with('>')) Malformed(header, "a suffix range is written <low-high>");
    node.suffixed = true;
    ParseSuffixRange(header, text.substr(open + 1, text.size() - open - 2), node.minimumSuffix,
                     node.maximumSuffix);
    name = text.substr(0, open);
  }
  if (name.empty()) Malformed(header, "a mnemonic is empty");
  for (const char c : name)
    if (!IsPatternLetter(c)) Malformed(header, "a mnemonic holds letters, digits and '_' only");
  node.longForm = UpperCase(name);
  node.shortForm = ShortForm(name);
  return node;
}

CommandTable::Pattern CommandTable::Compile(std::string_view header) {
  Pattern pattern;
  std::string_view rest = header;
  if (rest.ends_with('?')) {
    pattern.query = true;
    rest.remove_suffix(1);
  }
  if (rest.starts_with('*')) {
    pattern.common = true;
    rest.remove_prefix(1);
  }
  while (!rest.empty()) {
    if (rest.front() == '[') {
      const size_t close = rest.find(']');
      if (close == std::string_view::npos) Malformed(header, "a '[' is not closed");
      std::string_view inner = rest.substr(1, close - 1);
      if (inner.starts_with(':')) inner.remove_prefix(1);
      pattern.nodes.push_back(CompileNode(header, inner, true));
      rest.remove_prefix(close + 1);
      continue;
    }
    if (!pattern.nodes.empty()) {
      if (rest.front() != ':') Malformed(header, "nodes are separated by ':'");
      rest.remove_prefix(1);
    }
    const size_t end = std::min(rest.find(':'), rest.find('['));
    pattern.nodes.push_back(CompileNode(header, rest.substr(0, end), false));
    rest.remove_prefix(std::min(end, rest.size()));
  }
  if (pattern.nodes.empty()) Malformed(header, "no mnemonic");
  if (pattern.common && pattern.nodes.size() != 1)
    Malformed(header, "a common command is one mnemonic");
  return pattern;
}

bool CommandTable::Match(const std::vector<Node>& nodes, size_t node,
                         const std::vector<std::string>& header, size_t mnemonic,
                         std::vector<std::pair<const Node*, int>>& suffixes) {
  if (node == nodes.size()) return mnemonic == header.size();
  const Node& pattern = nodes[node];
  if (mnemonic < header.size()) {
    if (const std::optional<int> suffix =
            SuffixOf(header[mnemonic], pattern.suffixed, pattern.longForm, pattern.shortForm)) {
      suffixes.emplace_back(&pattern, *suffix);
      if (Match(nodes, node + 1, header, mnemonic + 1, suffixes)) return true;
      suffixes.pop_back();
    }
  }
  if (!pattern.optional) return false;
  suffixes.emplace_back(&pattern, 1);  // a node left out has its default suffix
  if (Match(nodes, node + 1, header, mnemonic, suffixes)) return true;
  suffixes.pop_back();
  return false;
}

CommandTable::Lookup CommandTable::Find(const std::vector<std::string>& header, bool common,
                                        bool query) const {
  Lookup found;
  found.error = ScpiError::kUndefinedHeader;
  for (size_t i = 0; i < rows_.size(); ++i) {
    const Pattern& pattern = patterns_[i];
    if (pattern.common != common || pattern.query != query) continue;
    std::vector<std::pair<const Node*, int>> suffixes;
    if (!Match(pattern.nodes, 0, header, 0, suffixes)) continue;
    bool inRange = true;
    std::vector<int> values;
    for (const auto& [node, suffix] : suffixes) {
      if (!node->suffixed) continue;
      inRange = inRange && suffix >= node->minimumSuffix && suffix <= node->maximumSuffix;
      values.push_back(suffix);
    }
    if (!inRange) {
      found.error = ScpiError::kHeaderSuffixOutOfRange;
      continue;
    }
    return {&rows_[i], std::move(values), ScpiError::kNoError};
  }
  return found;
}

ScpiError CommandTable::CheckParameters(const CommandRow& row,
                                        const std::vector<ProgramData>& given,
                                        std::vector<ParameterValue>& values, std::string& detail) {
  using Kind = ProgramData::Kind;
  if (given.size() < row.parameters.size()) {
    detail = "parameter " + std::to_string(given.size() + 1) + " is missing";
    return ScpiError::kMissingParameter;
  }
  if (given.size() > row.parameters.size()) {
    detail = "the command takes " + std::to_string(row.parameters.size()) + " parameter(s)";
    return ScpiError::kParameterNotAllowed;
  }
  values.assign(given.size(), {});
  for (size_t i = 0; i < given.size(); ++i) {
    const ParameterSpec& spec = row.parameters[i];
    const ProgramData& data = given[i];
    ParameterValue& value = values[i];
    detail = "parameter " + std::to_string(i + 1);
    switch (spec.kind) {
      case ParameterKind::kNumber:
      case ParameterKind::kInteger:
      case ParameterKind::kSingle: {
        if (data.kind == Kind::kCharacter) {
          const std::optional<double> named = NamedValue(spec, data.text);
          if (!named) return ScpiError::kDataTypeError;
          value.number = *named;
          break;
        }
        if (data.kind != Kind::kNumber) return ScpiError::kDataTypeError;
        double number = 0;
        if (const ScpiError suffix = InSpecUnit(spec, data, number); suffix != ScpiError::kNoError)
          return suffix;
        number = Converted(spec.kind, number);
        if (!(number >= spec.minimum && number <= spec.maximum)) {
          return ScpiError::kDataOutOfRange;
        }
        value.number = number;
        break;
      }
      case ParameterKind::kBoolean:
        if (data.kind == Kind::kString) return ScpiError::kDataTypeError;
        if (data.kind == Kind::kNumber) {
          if (!data.suffix.empty()) return ScpiError::kSuffixNotAllowed;
          value.boolean = std::round(data.number) != 0;
        } else if (NamesForm(data.text, "ON") || NamesForm(data.text, "OFF")) {
          value.boolean = NamesForm(data.text, "ON");
        } else {
          return ScpiError::kIllegalParameterValue;
        }
        break;
      case ParameterKind::kChoice: {
        if (data.kind != Kind::kCharacter) return ScpiError::kDataTypeError;
        size_t choice = 0;
        while (choice < spec.choices.size() && !NamesForm(data.text, spec.choices[choice]))
          ++choice;
        if (choice == spec.choices.size()) return ScpiError::kIllegalParameterValue;
        value.choice = choice;
        break;
      }
      case ParameterKind::kString:
        if (data.kind != Kind::kString) return ScpiError::kDataTypeError;
        value.text = data.text;
        break;
    }
  }
  detail.clear();
  return ScpiError::kNoError;
}

std::optional<std::string> CommandTable::LimitAnswer(const CommandRow& query,
                                                     const std::vector<ProgramData>& given) const {
  const CommandRow* setter = setters_[static_cast<size_t>(&query - rows_.data())];
  if (setter == nullptr || !query.parameters.empty() || setter->parameters.empty() ||
      given.size() != 1 || given[0].kind != ProgramData::Kind::kCharacter)
    return std::nullopt;
  std::string answer;
  for (const ParameterSpec& spec : setter->parameters) {
    const std::optional<double> value = NamedValue(spec, given[0].text);
    if (!IsNumeric(spec.kind) || !value) return std::nullopt;
    answer += (answer.empty() ? "" : ",") + NumberText(spec.kind, *value);
  }
  return answer;
}

}  // namespace mirel::remote
