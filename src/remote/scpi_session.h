// One client's side of the command language: it runs the client's program messages against the
// command table, one unit after the other, and keeps the client's status and header path.
//
// A unit whose header does not begin with ':' or '*' continues the path of the unit before it on
// the line: after "CHAN1:IMP:ATT 20", "NOIS:LEV -40" is CHAN1:IMP:NOIS:LEV. Every line starts at
// the root; common commands leave the path alone. The first error ends the line: the error goes
// to the client's queue, the units after it are not run, and the channel settings the line
// collected are discarded (remote/collected_settings.h).
//
// A session is a client of its own: a connection's, or a campaign run's that feeds it the lines
// of its steps. Each has its own status and collected settings.
//
// Thread safety: not synchronised; the server runs a session on the user-interface thread only.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "remote/command_table.h"
#include "remote/scpi_status.h"

namespace mirel::remote {

class ScpiSession {
 public:
  // client: the peer's address, for the rows' protocol lines.
  ScpiSession(const CommandTable& table, DeviceStatus& device, std::string client);
  ~ScpiSession();
  ScpiSession(const ScpiSession&) = delete;
  ScpiSession& operator=(const ScpiSession&) = delete;

  // Runs one program message (a line without its line end). The response message, the answers
  // of its queries joined by ';', or nothing when no query answered.
  std::optional<std::string> Run(std::string_view line);
  // The same for a line parsed already.
  std::optional<std::string> Run(const ProgramMessage& message);

  ScpiStatus& Status() { return status_; }
  CollectedSettings& Collected() { return collected_; }
  const std::string& Client() const { return client_; }

 private:
  // Runs one unit; false when it failed (its error is queued).
  bool RunUnit(const ProgramUnit& unit, std::vector<std::string>& path,
               std::optional<std::string>& response);

  const CommandTable& table_;
  DeviceStatus& device_;
  std::string client_;
  ScpiStatus status_;
  CollectedSettings collected_;
};

}  // namespace mirel::remote
