// The remote commands: one row per command, its header pattern, its parameters and the function
// that runs it.
//
// A header pattern is written as in an SCPI manual:
//   "*IDN?"                  a common command; a trailing '?' makes a row a query
//   "SYSTem:ERRor[:NEXT]?"   upper-case letters (and digits) of a mnemonic are its short form,
//                            the whole mnemonic its long form; a node in brackets may be left out
//   "CHANnel<1-2>:MODule?"   the node takes a numeric suffix in the range (written "CHAN2";
//                            left out it is 1)
// Headers and character data compare without letter case. A malformed pattern is a programming
// error: the table's constructor throws std::invalid_argument. A query and the command that sets
// what it reads share a pattern ("MODE" and "MODE?").
//
// Thread safety: a table is immutable after construction and may be read from any thread; the
// row functions run where the session runs (the user-interface thread in the program).
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "remote/collected_settings.h"
#include "remote/device_status.h"
#include "remote/scpi_error.h"
#include "remote/scpi_parser.h"
#include "remote/scpi_status.h"

namespace mirel::remote {

enum class ParameterKind {
  kNumber,   // number in [minimum, maximum]
  kInteger,  // number rounded to the nearest integer (halves away from zero), in range
  kSingle,   // number rounded to single precision, as the program keeps it, in range
  kBoolean,  // ON, OFF, or a number: rounded to an integer, anything but 0 is ON
  kChoice,   // character data, one of choices (each with its short and long form)
  kString,   // quoted string
};

// A number is decimal or non-decimal (#H, #B, #Q), or MINimum, MAXimum or DEFault for the
// spec's minimum, maximum and defaultValue. A decimal number may carry a suffix of the spec's
// unit (remote/scpi_units.h), converted into that unit; any other suffix, and a suffix where the
// spec has no unit (or on a boolean), is -138 "Suffix not allowed".
struct ParameterSpec {
  ParameterKind kind = ParameterKind::kNumber;
  double minimum = 0;
  double maximum = 0;
  double defaultValue = 0;  // numbers: the value nearest 0 in range unless a row sets another
  std::string unit;         // numbers: the unit a bare number is in; empty: no suffix allowed
  std::vector<std::string> choices;
};

ParameterSpec NumberParameter(double minimum, double maximum);
ParameterSpec IntegerParameter(int64_t minimum, int64_t maximum);
// For a value the program keeps as a float: a number is in range when its float is, as an
// operator's typed text would be (0.016 is within a float range that starts at 0.016f).
ParameterSpec SingleParameter(float minimum, float maximum);
ParameterSpec BooleanParameter();
ParameterSpec ChoiceParameter(std::vector<std::string> choices);
ParameterSpec StringParameter();

// A parameter after its checks; the member of its kind is set.
struct ParameterValue {
  double number = 0;  // kNumber, kInteger, kSingle
  bool boolean = false;
  size_t choice = 0;  // index into the spec's choices
  std::string text;   // kString
};

// What a row's function works with: the header's suffixes, the checked parameters, the client's
// status, settings collected and address, the device's status, and the two ways out: a response
// (queries) or an error.
class RemoteCall {
 public:
  // messageAvailable: an earlier query of the line has an answer waiting.
  RemoteCall(ScpiStatus& status, CollectedSettings& collected, const DeviceStatus& device,
             const std::string& client, std::vector<int> suffixes,
             std::vector<ParameterValue> parameters, bool messageAvailable)
      : status_(status),
        collected_(collected),
        device_(device),
        client_(client),
        suffixes_(std::move(suffixes)),
        parameters_(std::move(parameters)),
        messageAvailable_(messageAvailable) {}

  // The suffix of the index-th node of the pattern that takes one (CHANnel2 -> 2).
  int Suffix(size_t index = 0) const { return suffixes_.at(index); }
  double Number(size_t index) const { return parameters_.at(index).number; }
  int64_t Integer(size_t index) const { return static_cast<int64_t>(Number(index)); }
  bool Boolean(size_t index) const { return parameters_.at(index).boolean; }
  size_t Choice(size_t index) const { return parameters_.at(index).choice; }
  const std::string& Text(size_t index) const { return parameters_.at(index).text; }

  // The answer of a query: one response message unit, without line end.
  void Respond(std::string response) { response_ = std::move(response); }
  // The command failed: the error goes to the client's queue, the rest of the line is not run
  // and a query gives no response. detail, when given, follows the standard text after ';'.
  void Fail(ScpiError error, std::string detail = {}) {
    error_ = error;
    detail_ = std::move(detail);
  }

  // The client's error queue and status registers (the common commands work on them).
  ScpiStatus& Status() { return status_; }
  // The channel settings the client collected for their APPLy.
  CollectedSettings& Collected() { return collected_; }
  // The device's condition registers.
  const DeviceStatus& Device() const { return device_; }
  bool MessageAvailable() const { return messageAvailable_; }
  // The client's address and port ("127.0.0.1:50312"), for protocol lines.
  const std::string& Client() const { return client_; }

  ScpiError Error() const { return error_; }
  const std::string& ErrorDetail() const { return detail_; }
  const std::string& Response() const { return response_; }

 private:
  ScpiStatus& status_;
  CollectedSettings& collected_;
  const DeviceStatus& device_;
  const std::string& client_;
  std::vector<int> suffixes_;
  std::vector<ParameterValue> parameters_;
  bool messageAvailable_;
  std::string response_;
  ScpiError error_ = ScpiError::kNoError;
  std::string detail_;
};

using CommandFunction = std::function<void(RemoteCall&)>;

// The header that a pattern's short forms spell, from the root, the nodes in brackets left out
// and each node that takes a suffix with the next of suffixes: "CHANnel<1-2>:IMPairments:
// ATTenuation[:LEVel]" with {2} is ":CHAN2:IMP:ATT"; a common command keeps its '*'.
std::string ShortHeader(std::string_view pattern, const std::vector<int>& suffixes = {});

struct CommandRow {
  std::string header;  // the pattern, '?' at the end for a query
  std::vector<ParameterSpec> parameters;
  CommandFunction run;
};

class CommandTable {
 public:
  explicit CommandTable(std::vector<CommandRow> rows);

  // A header found in the table: its row and the suffix of each node that takes one.
  struct Lookup {
    const CommandRow* row = nullptr;  // null: error says why
    std::vector<int> suffixes;
    ScpiError error = ScpiError::kNoError;
  };
  // Finds the row of a header (mnemonics as written, the path already put before them).
  Lookup Find(const std::vector<std::string>& header, bool common, bool query) const;

  // Checks the parameters against the row's; on an error, detail names the parameter.
  static ScpiError CheckParameters(const CommandRow& row, const std::vector<ProgramData>& given,
                                   std::vector<ParameterValue>& values, std::string& detail);

  // The answer of a query's "? MINimum|MAXimum|DEFault" form: that value of each parameter of the
  // setter that shares the query's header, joined by ','. Nothing when the query takes
  // parameters of its own, its setter takes anything but numbers, or given is not one such name.
  std::optional<std::string> LimitAnswer(const CommandRow& query,
                                         const std::vector<ProgramData>& given) const;

 private:
  struct Node {
    std::string longForm;   // upper case
    std::string shortForm;  // upper case
    bool optional = false;
    bool suffixed = false;
    int minimumSuffix = 0;
    int maximumSuffix = 0;
  };
  struct Pattern {
    bool common = false;
    bool query = false;
    std::vector<Node> nodes;
  };
  static Node CompileNode(std::string_view header, std::string_view text, bool optional);
  static Pattern Compile(std::string_view header);
  static bool Match(const std::vector<Node>& nodes, size_t node,
                    const std::vector<std::string>& header, size_t mnemonic,
                    std::vector<std::pair<const Node*, int>>& suffixes);

  std::vector<CommandRow> rows_;
  std::vector<Pattern> patterns_;           // one per row
  std::vector<const CommandRow*> setters_;  // one per row: a query's setter, else null
};

}  // namespace mirel::remote
