#include "campaign/campaign_reader.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <optional>
#include <utility>

#include "platform/files.h"
#include "platform/number_text.h"

namespace mirel::campaign {
namespace {

constexpr size_t kMaxNesting = 64;
constexpr double kMaxWaitSeconds = 1e6;
constexpr int64_t kMaxRepeat = 1000000;
constexpr int kMaxDecimals = 15;
constexpr const char* kTooManyCommandLines =
    "the campaign expands to more than 1000000 command lines";
constexpr const char* kTooManySteps = "the campaign expands to more than 100000 steps";
constexpr const char* kTooMuchText = "the campaign expands to more than 64 MiB of text";

// One item of the file with the block it opens, before the loops are unrolled.
struct Node {
  enum class Kind { kCommand, kWait, kRepeat, kSweep };
  Kind kind = Kind::kCommand;
  int line = 0;
  std::string text{};                 // command: the line; sweep: the header
  int64_t amount = 0;                 // wait: the dwell in ms; repeat: the count
  std::vector<std::string> values{};  // sweep: the values as its lines write them
  std::vector<Node> children{};       // repeat, sweep: the enclosed items
  bool emits = false;                 // something of it reaches a step
};

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

std::string_view Trim(std::string_view text) {
  while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
  while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
  return text;
}

// The line up to a '#' that no quoted string holds. A doubled quote inside a string closes and
// reopens it, which leaves it open as it should.
std::string_view WithoutComment(std::string_view line) {
  char quote = 0;
  for (size_t i = 0; i < line.size(); ++i) {
    const char c = line[i];
    if (quote != 0) {
      if (c == quote) quote = 0;
    } else if (c == '"' || c == '\'') {
      quote = c;
    } else if (c == '#') {
      return line.substr(0, i);
    }
  }
  return line;
}

std::vector<std::string_view> Words(std::string_view text) {
  std::vector<std::string_view> words;
  size_t i = 0;
  while (i < text.size()) {
    while (i < text.size() && IsBlank(text[i])) ++i;
    const size_t begin = i;
    while (i < text.size() && !IsBlank(text[i])) ++i;
    if (i > begin) words.push_back(text.substr(begin, i - begin));
  }
  return words;
}

bool IsKeyword(std::string_view word, std::string_view keyword) {
  return word.size() == keyword.size() &&
         std::equal(word.begin(), word.end(), keyword.begin(), [](char a, char b) {
           return (a >= 'a' && a <= 'z' ? static_cast<char>(a - 'a' + 'A') : a) == b;
         });
}

// Well-formed UTF-8: no stray continuation byte, no overlong form, no surrogate, nothing beyond
// U+10FFFF.
bool IsUtf8(std::string_view text) {
  size_t i = 0;
  while (i < text.size()) {
    const auto lead = static_cast<unsigned char>(text[i]);
    size_t length = 1;
    if (lead >= 0xC2 && lead <= 0xDF) {
      length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
      length = 3;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
      length = 4;
    } else if (lead >= 0x80) {
      return false;
    }
    if (text.size() - i < length) return false;
    uint32_t code = lead & (0x7Fu >> length);
    for (size_t k = 1; k < length; ++k) {
      const auto next = static_cast<unsigned char>(text[i + k]);
      if ((next & 0xC0) != 0x80) return false;
      code = (code << 6) | (next & 0x3Fu);
    }
    if ((length == 3 && (code < 0x800 || (code >= 0xD800 && code <= 0xDFFF))) ||
        (length == 4 && (code < 0x10000 || code > 0x10FFFF))) {
      return false;
    }
    i += length;
  }
  return true;
}

// The text without a leading '+', which from_chars does not take; "+-1" stays refused.
std::string_view WithoutPlus(std::string_view text) {
  if (text.size() > 1 && text[0] == '+' && text[1] != '-') text.remove_prefix(1);
  return text;
}

// A decimal number written with a point and an optional exponent; nothing for anything else.
std::optional<double> ParseNumber(std::string_view word) {
  word = WithoutPlus(word);
  double value = 0;
  const auto [end, error] = std::from_chars(word.data(), word.data() + word.size(), value);
  if (error != std::errc() || end != word.data() + word.size() || !std::isfinite(value)) {
    return std::nullopt;
  }
  return value;
}

std::optional<int64_t> ParseWholeNumber(std::string_view word) {
  word = WithoutPlus(word);
  int64_t value = 0;
  const auto [end, error] = std::from_chars(word.data(), word.data() + word.size(), value);
  if (error != std::errc() || end != word.data() + word.size()) return std::nullopt;
  return value;
}

// The decimals a number as written has: "0.25" 2, "2.5E-3" 4, "1e3" 0.
int Decimals(std::string_view number) {
  const size_t exponent = number.find_first_of("eE");
  const std::string_view mantissa = number.substr(0, exponent);
  const size_t point = mantissa.find('.');
  int64_t decimals =
      point == std::string_view::npos ? 0 : static_cast<int64_t>(mantissa.size() - point - 1);
  if (exponent != std::string_view::npos) {
    decimals -= ParseWholeNumber(number.substr(exponent + 1)).value_or(0);
  }
  return static_cast<int>(std::clamp<int64_t>(decimals, 0, kMaxDecimals));
}

// value with the given decimals, trailing zeros and a bare point dropped: 7.50 -> "7.5".
std::string FormatValue(double value, int decimals) {
  std::string text = FormatC("%.*f", decimals, value);
  if (text.find('.') != std::string::npos) {
    text.erase(text.find_last_not_of('0') + 1);
    if (text.back() == '.') text.pop_back();
  }
  return text == "-0" ? "0" : text;
}

// Reads the lines into a tree of blocks, checking each line as it comes.
class Parser {
 public:
  explicit Parser(const CommandValidator& validate) : validate_(validate) { open_.emplace_back(); }

  void Line(int number, std::string_view content) {
    const std::vector<std::string_view> words = Words(content);
    const std::string_view keyword = words.front();
    if (IsKeyword(keyword, "WAIT")) {
      Wait(number, words);
    } else if (IsKeyword(keyword, "REPEAT")) {
      Repeat(number, words);
    } else if (IsKeyword(keyword, "SWEEP")) {
      Sweep(number, words);
    } else if (IsKeyword(keyword, "END")) {
      End(number, words);
    } else {
      if (std::optional<std::string> refusal = validate_(content)) Error(number, *refusal);
      Add(Node{.kind = Node::Kind::kCommand, .line = number, .text = std::string(content)});
    }
  }

  // The root block; every block still open is an error at its own line.
  Node Finish() {
    while (open_.size() > 1) {
      Node& block = open_.back();
      Error(block.line,
            std::string(block.kind == Node::Kind::kRepeat ? "REPEAT" : "SWEEP") + " without END");
      open_.pop_back();
    }
    return std::move(open_.front());
  }

  std::vector<CampaignError>& Errors() { return errors_; }

 private:
  void Wait(int number, const std::vector<std::string_view>& words) {
    if (words.size() != 2) return Error(number, "WAIT takes one number of seconds");
    const std::optional<double> seconds = Number(number, words[1]);
    if (!seconds) return;
    if (*seconds < 0 || *seconds > kMaxWaitSeconds) {
      return Error(number, "WAIT " + std::string(words[1]) + " is out of range (0 to 1000000 s)");
    }
    Add(Node{.kind = Node::Kind::kWait, .line = number, .amount = std::llround(*seconds * 1000)});
  }

  void Repeat(int number, const std::vector<std::string_view>& words) {
    Node block{.kind = Node::Kind::kRepeat, .line = number, .amount = 1};
    if (words.size() != 2) {
      Error(number, "REPEAT takes one whole number");
    } else if (const std::optional<int64_t> count = ParseWholeNumber(words[1]); !count) {
      Error(number, "\"" + std::string(words[1]) + "\" is not a whole number");
    } else if (*count < 1 || *count > kMaxRepeat) {
      Error(number, "REPEAT " + std::string(words[1]) + " is out of range (1 to 1000000)");
    } else {
      block.amount = *count;
    }
    Open(std::move(block));
  }

  void Sweep(int number, const std::vector<std::string_view>& words) {
    Node block{.kind = Node::Kind::kSweep, .line = number};
    if (words.size() != 5) {
      Error(number, "SWEEP takes a header and three numbers: from, to, step");
    } else {
      block.text = std::string(words[1]);
      SweepValues(number, words, block.values);
    }
    Open(std::move(block));
  }

  // The values of a sweep, each line checked by the validator; nothing on the first error.
  void SweepValues(int number, const std::vector<std::string_view>& words,
                   std::vector<std::string>& values) {
    const std::optional<double> from = Number(number, words[2]);
    const std::optional<double> to = Number(number, words[3]);
    const std::optional<double> step = Number(number, words[4]);
    if (!from || !to || !step) return;
    if (*step == 0) return Error(number, "SWEEP step is 0");
    const double ratio = (*to - *from) / *step;
    if (ratio < 0) {
      return Error(number, "SWEEP step " + std::string(words[4]) + " leads away from " +
                               std::string(words[3]));
    }
    if (!(ratio < static_cast<double>(kMaxCommandLines))) {
      return Error(number, "SWEEP gives more than 1000000 values");
    }
    // The tolerance keeps the last end that rounding put a hair beyond reach.
    const auto count = static_cast<int64_t>(std::floor(ratio + 1e-9 * std::max(1.0, ratio))) + 1;
    const int decimals = std::max({Decimals(words[2]), Decimals(words[3]), Decimals(words[4])});
    for (int64_t k = 0; k < count; ++k) {
      std::string value = FormatValue(*from + static_cast<double>(k) * *step, decimals);
      const std::string line = std::string(words[1]) + " " + value;
      // Every swept value is at least one command line of the unrolled campaign: the sweeps
      // together are bounded as it is, before their lines are made and checked.
      sweptLines_ += 1;
      sweptBytes_ += line.size();
      if (sweptLines_ > kMaxCommandLines || sweptBytes_ > kMaxUnrolledBytes) {
        values.clear();
        return Error(number, sweptLines_ > kMaxCommandLines ? kTooManyCommandLines : kTooMuchText);
      }
      if (std::optional<std::string> refusal = validate_(line)) {
        values.clear();
        return Error(number, line + ": " + *refusal);
      }
      values.push_back(std::move(value));
    }
  }

  void End(int number, const std::vector<std::string_view>& words) {
    if (words.size() != 1) Error(number, "END takes nothing after it");
    if (ignoredDepth_ > 0) {
      --ignoredDepth_;
      return;
    }
    if (open_.size() == 1) return Error(number, "END without REPEAT or SWEEP");
    Node block = std::move(open_.back());
    open_.pop_back();
    block.emits = block.kind == Node::Kind::kSweep ||
                  std::any_of(block.children.begin(), block.children.end(),
                              [](const Node& child) { return child.emits; });
    Add(std::move(block));
  }

  // Blocks beyond the deepest allowed are only counted, so that their ENDs still balance and the
  // tree stays shallow.
  void Open(Node block) {
    if (ignoredDepth_ > 0 || open_.size() > kMaxNesting) {
      if (ignoredDepth_++ == 0) Error(block.line, "blocks nested deeper than 64");
      return;
    }
    open_.push_back(std::move(block));
  }

  void Add(Node node) {
    node.emits = node.emits || node.kind == Node::Kind::kCommand || node.kind == Node::Kind::kWait;
    if (ignoredDepth_ == 0) open_.back().children.push_back(std::move(node));
  }

  std::optional<double> Number(int number, std::string_view word) {
    std::optional<double> value = ParseNumber(word);
    if (!value) Error(number, "\"" + std::string(word) + "\" is not a number");
    return value;
  }

  void Error(int number, std::string message) {
    errors_.push_back(CampaignError{.line = number, .message = std::move(message)});
  }

  const CommandValidator& validate_;
  std::vector<Node> open_;  // the root and the blocks open in it, innermost last
  size_t ignoredDepth_ = 0;
  size_t sweptLines_ = 0;  // the lines of every sweep's values, and their bytes
  size_t sweptBytes_ = 0;
  std::vector<CampaignError> errors_;
};

// Unrolls the loops of a checked tree into steps, within the bounds.
class Expander {
 public:
  explicit Expander(std::vector<Step>& steps) : steps_(steps) {}

  void Walk(const std::vector<Node>& nodes) {
    for (const Node& node : nodes) {
      if (error_) return;
      switch (node.kind) {
        case Node::Kind::kCommand:
          AddCommand(node.line, node.text);
          break;
        case Node::Kind::kWait:
          current_.waitLine = node.line;
          current_.dwellMs = node.amount;
          AddStep(node.line, positions_);
          break;
        case Node::Kind::kRepeat:
          if (node.emits) Loop(node);
          break;
        case Node::Kind::kSweep:
          Loop(node);
          break;
      }
    }
  }

  // The final step of the commands after the last WAIT.
  void Finish() {
    if (!error_ && !current_.commands.empty()) {
      AddStep(current_.commands.back().line, lastCommandPositions_);
    }
  }

  std::optional<CampaignError>& Error() { return error_; }

 private:
  // A loop being unrolled and its pass, from 0.
  struct Position {
    const Node* loop;
    int64_t pass;
  };

  void Loop(const Node& node) {
    const bool sweep = node.kind == Node::Kind::kSweep;
    const auto passes = static_cast<int64_t>(sweep ? node.values.size() : node.amount);
    for (int64_t pass = 0; pass < passes && !error_; ++pass) {
      positions_.push_back({&node, pass});
      if (sweep) AddCommand(node.line, SweptLine(node, pass));
      Walk(node.children);
      positions_.pop_back();
    }
  }

  static std::string SweptLine(const Node& sweep, int64_t pass) {
    return sweep.text + " " + sweep.values[static_cast<size_t>(pass)];
  }

  // The loop positions as a step shows them: "REPEAT 2/3, CHAN1:IMP:ATT 20".
  static std::string Describe(const std::vector<Position>& positions) {
    std::string text;
    for (const Position& position : positions) {
      if (!text.empty()) text += ", ";
      const Node& loop = *position.loop;
      text += loop.kind == Node::Kind::kSweep ? SweptLine(loop, position.pass)
                                              : "REPEAT " + std::to_string(position.pass + 1) +
                                                    "/" + std::to_string(loop.amount);
    }
    return text;
  }

  void AddCommand(int line, std::string text) {
    if (++commandCount_ > kMaxCommandLines) return TooLarge(line, kTooManyCommandLines);
    if (!AddText(line, text.size())) return;
    current_.commands.push_back(CommandLine{.line = line, .text = std::move(text)});
    lastCommandPositions_ = positions_;
  }

  void AddStep(int line, const std::vector<Position>& positions) {
    if (steps_.size() == kMaxSteps) return TooLarge(line, kTooManySteps);
    current_.description = Describe(positions);
    if (!AddText(line, current_.description.size())) return;
    steps_.push_back(std::move(current_));
    current_ = Step{};
  }

  // Counts bytes of command lines and descriptions; false beyond the bound.
  bool AddText(int line, size_t bytes) {
    textBytes_ += bytes;
    if (textBytes_ <= kMaxUnrolledBytes) return true;
    TooLarge(line, kTooMuchText);
    return false;
  }

  // Reported at the outermost loop, whose count is what multiplies.
  void TooLarge(int line, const char* message) {
    error_ = CampaignError{.line = positions_.empty() ? line : positions_.front().loop->line,
                           .message = message};
  }

  std::vector<Step>& steps_;
  Step current_;
  std::vector<Position> positions_;             // the loops being unrolled, outermost first
  std::vector<Position> lastCommandPositions_;  // where the last command was added
  size_t commandCount_ = 0;
  size_t textBytes_ = 0;
  std::optional<CampaignError> error_;
};

// A name of the working folder itself: no folder part, no control character.
bool IsPlainName(std::string_view name) {
  if (name.empty() || name == "." || name == "..") return false;
  return std::none_of(name.begin(), name.end(), [](char c) {
    const auto byte = static_cast<unsigned char>(c);
    return c == '/' || c == '\\' || byte < 0x20 || byte == 0x7F;
  });
}

ReadResult FileError(const std::string& name, const std::string& message) {
  ReadResult result;
  result.errors.push_back(CampaignError{.message = name + ": " + message});
  return result;
}

}  // namespace

int64_t Campaign::DurationMs() const {
  int64_t total = 0;
  for (const Step& step : steps) total += step.dwellMs;
  return total;
}

std::string CampaignError::Text() const {
  return line == 0 ? message : "line " + std::to_string(line) + ": " + message;
}

ReadResult ReadCampaign(std::string_view text, const CommandValidator& validate) {
  constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
  if (text.substr(0, kByteOrderMark.size()) == kByteOrderMark) {
    text.remove_prefix(kByteOrderMark.size());
  }
  Parser parser(validate);
  int number = 0;
  while (!text.empty()) {
    ++number;
    const size_t end = std::min(text.find('\n'), text.size());
    std::string_view line = text.substr(0, end);
    text.remove_prefix(std::min(end + 1, text.size()));
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (!IsUtf8(line)) {
      parser.Errors().push_back(CampaignError{.line = number, .message = "not UTF-8 text"});
      continue;
    }
    line = Trim(WithoutComment(line));
    if (!line.empty()) parser.Line(number, line);
  }
  const Node root = parser.Finish();

  ReadResult result;
  result.errors = std::move(parser.Errors());
  if (result.errors.empty()) {
    Expander expander(result.campaign.steps);
    expander.Walk(root.children);
    expander.Finish();
    if (expander.Error()) result.errors.push_back(std::move(*expander.Error()));
  }
  if (result.errors.empty() && result.campaign.steps.empty()) {
    result.errors.push_back(CampaignError{.message = "the campaign has no command and no WAIT"});
  }
  if (!result.errors.empty()) result.campaign.steps.clear();
  std::stable_sort(result.errors.begin(), result.errors.end(),
                   [](const CampaignError& a, const CampaignError& b) { return a.line < b.line; });
  return result;
}

ReadResult ReadCampaignFile(const std::string& name, std::string_view bytes,
                            const CommandValidator& validate) {
  if (bytes.size() > kMaxFileBytes) return FileError(name, "larger than 1 MiB");
  ReadResult result = ReadCampaign(bytes, validate);
  result.campaign.fileName = name;
  return result;
}

ReadResult LoadCampaign(const std::string& name, const CommandValidator& validate) {
  if (!IsPlainName(name)) {
    return FileError(name, "not a plain file name of the working folder");
  }
  OpenedFile opened;
  const std::optional<std::string> bytes = ReadRegularFile(name, Links::kFollow, opened);
  if (!bytes) return FileError(name, opened.Problem());
  return ReadCampaignFile(name, *bytes, validate);
}

}  // namespace mirel::campaign
