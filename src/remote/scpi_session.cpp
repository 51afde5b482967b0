#include "remote/scpi_session.h"

namespace mirel::remote {
namespace {

// Adds a query's answer to the line's response message.
void Append(std::optional<std::string>& response, const std::string& answer) {
  if (response) {
    *response += ';';
    *response += answer;
  } else {
    response = answer;
  }
}

}  // namespace

ScpiSession::ScpiSession(const CommandTable& table, DeviceStatus& device, std::string client)
    : table_(table), device_(device), client_(std::move(client)) {
  device_.Attach(status_);
}

ScpiSession::~ScpiSession() { device_.Detach(status_); }

std::optional<std::string> ScpiSession::Run(std::string_view line) {
  return Run(ParseProgramMessage(line));
}

std::optional<std::string> ScpiSession::Run(const ProgramMessage& message) {
  std::optional<std::string> response;
  std::vector<std::string> path;
  collected_.BeginLine();
  for (const ProgramUnit& unit : message.units) {
    if (!RunUnit(unit, path, response)) {
      collected_.DiscardLine();
      return response;
    }
  }
  if (message.error != ScpiError::kNoError) {
    status_.Raise(message.error, message.errorDetail);
    collected_.DiscardLine();
  }
  return response;
}

bool ScpiSession::RunUnit(const ProgramUnit& unit, std::vector<std::string>& path,
                          std::optional<std::string>& response) {
  std::vector<std::string> header = unit.header;
  if (!unit.common) {
    if (!unit.absolute) header.insert(header.begin(), path.begin(), path.end());
    path.assign(header.begin(), header.end() - 1);
  }
  CommandTable::Lookup found = table_.Find(header, unit.common, unit.query);
  if (found.row == nullptr) {
    status_.Raise(found.error);
    return false;
  }
  if (unit.query) {
    if (std::optional<std::string> limit = table_.LimitAnswer(*found.row, unit.parameters)) {
      Append(response, *limit);
      return true;
    }
  }
  std::vector<ParameterValue> values;
  std::string detail;
  const ScpiError checked =
      CommandTable::CheckParameters(*found.row, unit.parameters, values, detail);
  if (checked != ScpiError::kNoError) {
    status_.Raise(checked, detail);
    return false;
  }
  RemoteCall call(status_, collected_, device_, client_, std::move(found.suffixes),
                  std::move(values), response.has_value());
  found.row->run(call);
  if (call.Error() != ScpiError::kNoError) {
    status_.Raise(call.Error(), call.ErrorDetail());
    return false;
  }
  if (unit.query) Append(response, call.Response());
  return true;
}

}  // namespace mirel::remote
