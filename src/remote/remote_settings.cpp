#include "remote/remote_settings.h"

#include <charconv>

#include "platform/ini_file.h"
#include "platform/tcp_stream_server.h"

namespace mirel::remote {
namespace {

// The whole text as a decimal number in [0, maximum].
std::optional<uint32_t> ParseCount(std::string_view text, uint32_t maximum) {
  uint32_t value = 0;
  const auto [end, status] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (status != std::errc() || end != text.data() + text.size() || value > maximum)
    return std::nullopt;
  return value;
}

std::string Problem(const char* key, const std::string& value, const std::string& why) {
  return std::string(key) + " \"" + value + "\" ignored: " + why;
}

}  // namespace

std::optional<ListenAddress> ParseListenAddress(std::string_view text, std::string& problem) {
  ListenAddress listen;
  std::string_view port = text;
  if (const size_t colon = text.rfind(':'); colon != std::string_view::npos) {
    std::string_view address = text.substr(0, colon);
    if (address.starts_with('[') && address.ends_with(']'))
      address = address.substr(1, address.size() - 2);
    else if (address.find(':') != std::string_view::npos)
      address = {};  // an IPv6 address needs its brackets
    listen.address = address;
    port = text.substr(colon + 1);
    if (!IsNumericAddress(listen.address)) {
      problem = "'" + std::string(text.substr(0, colon)) +
                "' is not a numeric IPv4 address or an IPv6 address in brackets";
      return std::nullopt;
    }
  }
  const std::optional<uint32_t> number = ParseCount(port, 65535);
  if (!number) {
    problem = "'" + std::string(port) + "' is not a port number from 0 to 65535";
    return std::nullopt;
  }
  listen.port = static_cast<uint16_t>(*number);
  return listen;
}

RemoteSettings LoadRemoteSettings(const std::string& file) {
  RemoteSettings settings;
  const IniFile ini = ReadIniFile(file);
  if (const std::optional<std::string> enabled = ini.Find(kRemoteSection, "Enabled")) {
    if (*enabled == "1" || *enabled == "0") {
      settings.enabled = *enabled == "1";
    } else {
      settings.problems.push_back(Problem("Enabled", *enabled, "it must be 1 or 0"));
    }
  }
  if (const std::optional<std::string> address = ini.Find(kRemoteSection, "Address")) {
    if (IsNumericAddress(*address)) {
      settings.listen.address = *address;
    } else {
      settings.problems.push_back(
          Problem("Address", *address, "it must be a numeric IPv4 or IPv6 address"));
      settings.listenRefused = true;
    }
  }
  if (const std::optional<std::string> port = ini.Find(kRemoteSection, "Port")) {
    if (const std::optional<uint32_t> number = ParseCount(*port, 65535)) {
      settings.listen.port = static_cast<uint16_t>(*number);
    } else {
      settings.problems.push_back(
          Problem("Port", *port, "it must be a port number from 0 to 65535"));
      settings.listenRefused = true;
    }
  }
  if (const std::optional<std::string> timeout = ini.Find(kRemoteSection, "BusyTimeout")) {
    if (const std::optional<uint32_t> ms = ParseCount(*timeout, kLongestBusyTimeoutMs)) {
      settings.busyTimeoutMs = *ms;
    } else {
      settings.problems.push_back(
          Problem("BusyTimeout", *timeout,
                  "it must be milliseconds from 0 to " + std::to_string(kLongestBusyTimeoutMs)));
    }
  }
  // A server on another address or port than the one meant is worse than none.
  if (settings.listenRefused) settings.enabled = false;
  return settings;
}

RemoteSettings WithCommandLine(RemoteSettings section, const std::optional<ListenAddress>& option) {
  if (option) {
    section.enabled = true;
    section.listen = *option;
    section.listenRefused = false;
  }
  return section;
}

RemoteSettings ForHeadless(RemoteSettings settings) {
  settings.enabled = !settings.listenRefused;
  return settings;
}

}  // namespace mirel::remote
