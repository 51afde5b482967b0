#include "support/telnet_peer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>

namespace mirel::test {
namespace {

sockaddr_in Loopback(uint16_t port) {
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(port);
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  return address;
}

}  // namespace

std::string HexBytes(std::span<const uint8_t> bytes) {
  std::string text;
  char digits[4];
  for (const uint8_t byte : bytes) {
    std::snprintf(digits, sizeof(digits), "%02x", byte);
    if (!text.empty()) text += ' ';
    text += digits;
  }
  return text;
}

TelnetPeer::~TelnetPeer() {
  Close();
  if (listener_ >= 0) close(listener_);
}

bool TelnetPeer::Connect(uint16_t port) {
  Close();
  socket_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  const sockaddr_in address = Loopback(port);
  return socket_ >= 0 &&
         connect(socket_, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) == 0;
}

uint16_t TelnetPeer::Listen() {
  listener_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address = Loopback(0);
  socklen_t length = sizeof(address);
  if (listener_ < 0 ||
      bind(listener_, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) != 0 ||
      listen(listener_, 4) != 0 ||
      getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
    return 0;
  }
  return ntohs(address.sin_port);
}

bool TelnetPeer::Accept(uint32_t timeoutMs) {
  pollfd entry{listener_, POLLIN, 0};
  if (poll(&entry, 1, static_cast<int>(timeoutMs)) != 1) return false;
  Close();
  socket_ = accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
  return socket_ >= 0;
}

void TelnetPeer::Close() {
  if (socket_ >= 0) close(socket_);
  socket_ = -1;
  closed_ = false;
  decoder_.Reset();
}

void TelnetPeer::Send(const std::vector<uint8_t>& bytes) {
  size_t done = 0;
  while (socket_ >= 0 && done < bytes.size()) {
    const ssize_t sent = send(socket_, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
    if (sent <= 0) return;
    done += static_cast<size_t>(sent);
  }
}

void TelnetPeer::SendNegotiation(uint8_t verb, uint8_t option) {
  std::vector<uint8_t> bytes;
  telnet::AppendNegotiation(bytes, verb, option);
  Send(bytes);
}

void TelnetPeer::SendComPort(uint8_t command, const std::vector<uint8_t>& value) {
  std::vector<uint8_t> bytes;
  telnet::AppendComPort(bytes, command, value);
  Send(bytes);
}

void TelnetPeer::OnNegotiation(uint8_t verb, uint8_t option) {
  static const char* const kNames[] = {"WILL", "WONT", "DO", "DONT"};
  AddEvent(std::string(kNames[verb - telnet::kWill]) + " " + std::to_string(option));
}

void TelnetPeer::OnComPort(uint8_t command, std::span<const uint8_t> value) {
  AddEvent("CP" + std::to_string(command) + "[" + HexBytes(value) + "]");
}

void TelnetPeer::AddEvent(const std::string& event) {
  if (!events_.empty()) events_ += ',';
  events_ += event;
}

bool TelnetPeer::ReadOnce(int timeoutMs) {
  if (socket_ < 0 || closed_) return false;
  pollfd entry{socket_, POLLIN, 0};
  if (poll(&entry, 1, timeoutMs) != 1) return false;
  uint8_t buffer[4096];
  const ssize_t received = recv(socket_, buffer, sizeof(buffer), 0);
  if (received <= 0) {
    closed_ = true;
    return false;
  }
  decoder_.Feed(std::span(buffer, static_cast<size_t>(received)), *this);
  return true;
}

template <typename Done>
bool TelnetPeer::ReadUntil(uint32_t timeoutMs, Done done) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  while (!done()) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        end - std::chrono::steady_clock::now());
    if (left.count() <= 0 || (closed_ && !done())) return done();
    ReadOnce(static_cast<int>(left.count()) + 1);
  }
  return true;
}

bool TelnetPeer::WaitForEvent(const std::string& event, uint32_t timeoutMs) {
  return ReadUntil(timeoutMs, [&] {
    return ("," + events_ + ",").find("," + event + ",") != std::string::npos;
  });
}

bool TelnetPeer::WaitForData(size_t count, uint32_t timeoutMs) {
  return ReadUntil(timeoutMs, [&] { return data_.size() >= count; });
}

bool TelnetPeer::WaitForClose(uint32_t timeoutMs) {
  return ReadUntil(timeoutMs, [&] { return closed_; });
}

void TelnetPeer::ReadFor(uint32_t ms) {
  ReadUntil(ms, [] { return false; });
}

}  // namespace mirel::test
