#include "support/line_client.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>

namespace mirel::test {

bool LineClient::Connect(uint16_t port, const std::string& address) {
  Close();
  sockaddr_in target{};
  target.sin_family = AF_INET;
  target.sin_port = htons(port);
  if (inet_pton(AF_INET, address.c_str(), &target.sin_addr) != 1) return false;
  socket_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (socket_ < 0) return false;
  if (connect(socket_, reinterpret_cast<const sockaddr*>(&target), sizeof(target)) != 0) {
    Close();
    return false;
  }
  const int on = 1;
  setsockopt(socket_, IPPROTO_TCP, TCP_NODELAY, &on, sizeof(on));
  return true;
}

bool LineClient::Send(const std::string& bytes) {
  size_t sent = 0;
  while (sent < bytes.size()) {
    const ssize_t count = send(socket_, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
    if (count < 0 && errno == EINTR) continue;
    if (count <= 0) return false;
    sent += static_cast<size_t>(count);
  }
  return true;
}

bool LineClient::EndSending() { return shutdown(socket_, SHUT_WR) == 0; }

bool LineClient::ReadSome(int timeoutMs) {
  if (socket_ < 0 || ended_) return false;
  pollfd entry{socket_, POLLIN, 0};
  if (poll(&entry, 1, timeoutMs) <= 0) return false;
  char buffer[65536];
  const ssize_t count = recv(socket_, buffer, sizeof(buffer), MSG_DONTWAIT);
  if (count <= 0) {
    ended_ = count == 0 || (errno != EAGAIN && errno != EINTR);
    return false;
  }
  pending_.append(buffer, static_cast<size_t>(count));
  return true;
}

std::optional<std::string> LineClient::ReadLine(int timeoutMs) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  for (;;) {
    if (const size_t end = pending_.find('\n'); end != std::string::npos) {
      std::string line = pending_.substr(0, end);
      pending_.erase(0, end + 1);
      return line;
    }
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0 || ended_ || socket_ < 0) return std::nullopt;
    ReadSome(static_cast<int>(left.count()));
  }
}

std::optional<std::string> LineClient::Query(const std::string& line, int timeoutMs) {
  if (!Send(line + "\n")) return std::nullopt;
  return ReadLine(timeoutMs);
}

bool LineClient::WaitForClose(int timeoutMs) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  while (!ended_ && socket_ >= 0) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) return false;
    ReadSome(static_cast<int>(left.count()));
  }
  return ended_;
}

void LineClient::Close() {
  if (socket_ >= 0) close(socket_);
  socket_ = -1;
  ended_ = false;
  pending_.clear();
}

}  // namespace mirel::test
