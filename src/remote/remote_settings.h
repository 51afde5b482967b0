// Whether and where the remote-control server listens: the optional section [RemoteControl] of
// the working configuration (keys Enabled, Address, Port, BusyTimeout), over which the command
// line's --remote [ADDRESS:]PORT wins. The section is read once, at start-up, and never written.
//
// Thread safety: plain functions; call LoadRemoteSettings from one thread at a time per file.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace mirel::remote {

inline constexpr const char* kRemoteSection = "RemoteControl";
inline constexpr const char* kDefaultRemoteAddress = "127.0.0.1";
inline constexpr uint16_t kDefaultRemotePort = 5025;
// The longest BusyTimeout, in milliseconds (one hour).
inline constexpr uint32_t kLongestBusyTimeoutMs = 3600000;

struct ListenAddress {
  std::string address = kDefaultRemoteAddress;  // numeric IPv4 or IPv6
  uint16_t port = kDefaultRemotePort;           // 0: any free port
  bool operator==(const ListenAddress&) const = default;
};

struct RemoteSettings {
  bool enabled = false;
  ListenAddress listen;
  // How long a command waits while the operator has a modal window open before it fails with an
  // execution error; 0: it waits until the window is closed.
  uint32_t busyTimeoutMs = 0;
  // Address or Port was wrong: the server listens nowhere rather than where it was not meant to.
  bool listenRefused = false;
  std::vector<std::string> problems;  // values that were ignored, each with why
};

// Reads the section; a missing file or section leaves the server off. A wrong Address or Port
// leaves it off too, with the problem named.
RemoteSettings LoadRemoteSettings(const std::string& file);

// "PORT" (on 127.0.0.1), "ADDRESS:PORT" or "[IPv6 ADDRESS]:PORT"; nothing, and the problem, when
// the text is none of these.
std::optional<ListenAddress> ParseListenAddress(std::string_view text, std::string& problem);

// The section's settings with the command line's address, when given, winning: the server then
// listens there whatever the section says.
RemoteSettings WithCommandLine(RemoteSettings section, const std::optional<ListenAddress>& option);

// The settings of a program without a desk, whose only way in is the server: it is on whatever
// Enabled says, unless the address it should listen on was refused.
RemoteSettings ForHeadless(RemoteSettings settings);

}  // namespace mirel::remote
