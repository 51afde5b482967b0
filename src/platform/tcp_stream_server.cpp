#include "platform/tcp_stream_server.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>

#include "platform/errno_text.h"

namespace mirel {
namespace {

constexpr int kListenBacklog = 16;
constexpr size_t kReceiveBuffer = 65536;

std::string PeerText(const sockaddr_storage& address, socklen_t length) {
  char host[NI_MAXHOST] = "?";
  char service[NI_MAXSERV] = "?";
  getnameinfo(reinterpret_cast<const sockaddr*>(&address), length, host, sizeof(host), service,
              sizeof(service), NI_NUMERICHOST | NI_NUMERICSERV);
  const std::string text = host;
  return (text.find(':') != std::string::npos ? "[" + text + "]" : text) + ":" + service;
}

}  // namespace

struct TcpStreamServer::Connection {
  int fd = -1;
  ConnectionId id = 0;
  std::string output;       // queued bytes the network has not taken yet
  bool receiving = true;    // the owner takes bytes
  bool inputEnded = false;  // OnInputEnded was reported
  bool failed = false;      // the socket is broken: neither read nor written again
  bool closing = false;     // the owner closed it: gone once the output went out

  ~Connection() {
    if (fd >= 0) close(fd);
  }
};

bool IsNumericAddress(const std::string& address) {
  in6_addr binary{};
  return inet_pton(AF_INET, address.c_str(), &binary) == 1 ||
         inet_pton(AF_INET6, address.c_str(), &binary) == 1;
}

bool IsLoopbackAddress(const std::string& address) {
  in_addr v4{};
  if (inet_pton(AF_INET, address.c_str(), &v4) == 1) return (ntohl(v4.s_addr) >> 24) == 127;
  in6_addr v6{};
  if (inet_pton(AF_INET6, address.c_str(), &v6) != 1) return false;
  return IN6_IS_ADDR_LOOPBACK(&v6) || (IN6_IS_ADDR_V4MAPPED(&v6) && v6.s6_addr[12] == 127);
}

std::string EndpointText(const std::string& address, uint16_t port) {
  const std::string host = address.find(':') != std::string::npos ? "[" + address + "]" : address;
  return host + ":" + std::to_string(port);
}

TcpStreamServer::TcpStreamServer() = default;

TcpStreamServer::~TcpStreamServer() { Stop(); }

bool TcpStreamServer::Start(const std::string& address, uint16_t port, StreamEvents& events) {
  if (thread_.joinable()) {
    lastError_ = "the server is already running";
    return false;
  }
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  hints.ai_flags = AI_PASSIVE | AI_NUMERICHOST | AI_NUMERICSERV;
  addrinfo* addresses = nullptr;
  const int resolved =
      getaddrinfo(address.c_str(), std::to_string(port).c_str(), &hints, &addresses);
  if (resolved != 0) {
    lastError_ = gai_strerror(resolved);
    return false;
  }
  listener_ = socket(addresses->ai_family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  const int on = 1;
  bool listening = listener_ >= 0 &&
                   setsockopt(listener_, SOL_SOCKET, SO_REUSEADDR, &on, sizeof(on)) == 0 &&
                   bind(listener_, addresses->ai_addr, addresses->ai_addrlen) == 0 &&
                   listen(listener_, kListenBacklog) == 0;
  freeaddrinfo(addresses);
  sockaddr_storage bound{};
  socklen_t length = sizeof(bound);
  listening = listening &&
              getsockname(listener_, reinterpret_cast<sockaddr*>(&bound), &length) == 0 &&
              (wake_ = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC)) >= 0;
  if (!listening) {
    lastError_ = ErrnoText(errno);
    CloseDescriptors();
    return false;
  }
  port_ = ntohs(bound.ss_family == AF_INET6 ? reinterpret_cast<sockaddr_in6*>(&bound)->sin6_port
                                            : reinterpret_cast<sockaddr_in*>(&bound)->sin_port);
  events_ = &events;
  stopping_ = false;
  thread_ = std::thread(&TcpStreamServer::Run, this);
  return true;
}

void TcpStreamServer::Stop() {
  if (thread_.joinable()) {
    stopping_ = true;
    const uint64_t one = 1;
    [[maybe_unused]] const ssize_t written = write(wake_, &one, sizeof(one));
    thread_.join();
  }
  open_.clear();
  CloseDescriptors();
  {
    const std::lock_guard lock(requestMutex_);
    requests_.clear();
  }
}

void TcpStreamServer::Send(ConnectionId id, std::string bytes) {
  Queue({Request::Kind::kSend, id, std::move(bytes)});
}

void TcpStreamServer::SetReceiving(ConnectionId id, bool receiving) {
  Queue({receiving ? Request::Kind::kReceive : Request::Kind::kPause, id, {}});
}

void TcpStreamServer::Close(ConnectionId id) { Queue({Request::Kind::kClose, id, {}}); }

void TcpStreamServer::Queue(Request request) {
  {
    const std::lock_guard lock(requestMutex_);
    requests_.push_back(std::move(request));
  }
  const uint64_t one = 1;
  [[maybe_unused]] const ssize_t written = write(wake_, &one, sizeof(one));
}

void TcpStreamServer::Run() {
  bool incoming = false;
  while (!stopping_ && Serve(-1, incoming)) {
    // Each waiting connection after what the open ones said meanwhile, so that a client that left
    // before the next one connected is known to have left before the next one is counted.
    while (incoming && !stopping_ && Accept()) {
      if (!Serve(0, incoming)) return;
    }
  }
}

bool TcpStreamServer::Serve(int timeoutMs, bool& incoming) {
  ApplyRequests();
  // Before the poll, which would not wake for a closed connection that has nothing to send.
  std::erase_if(open_, [](const auto& entry) {
    const Connection& connection = *entry.second;
    return connection.closing && (connection.output.empty() || connection.failed);
  });
  entries_.assign({{wake_, POLLIN, 0}, {listener_, POLLIN, 0}});
  polled_.clear();
  for (auto& [id, connection] : open_) {
    if (connection->failed) continue;  // a broken socket would report itself for ever
    short events = 0;
    if (connection->receiving && !connection->inputEnded && !connection->closing &&
        connection->output.size() < kOutputBacklog)
      events |= POLLIN;
    if (!connection->output.empty()) events |= POLLOUT;
    entries_.push_back({connection->fd, events, 0});
    polled_.push_back(connection.get());
  }
  incoming = false;
  if (poll(entries_.data(), entries_.size(), timeoutMs) < 0) return errno == EINTR;
  if (stopping_) return false;
  if (entries_[0].revents & POLLIN) {
    uint64_t count;
    [[maybe_unused]] const ssize_t drained = read(wake_, &count, sizeof(count));
  }
  for (size_t i = 0; i < polled_.size(); ++i) {
    Connection& connection = *polled_[i];
    const short revents = entries_[i + 2].revents;
    if (revents & POLLOUT) Flush(connection);
    if (revents & POLLIN) Receive(connection);
    if (revents & (POLLERR | POLLHUP) && !(revents & POLLIN)) {
      connection.failed = true;
      connection.output.clear();
      EndInput(connection);
    }
  }
  incoming = (entries_[1].revents & POLLIN) != 0;
  return true;
}

void TcpStreamServer::ApplyRequests() {
  std::vector<Request> requests;
  {
    const std::lock_guard lock(requestMutex_);
    requests.swap(requests_);
  }
  for (Request& request : requests) {
    const auto found = open_.find(request.id);
    if (found == open_.end()) continue;
    Connection& connection = *found->second;
    switch (request.kind) {
      case Request::Kind::kSend:
        if (!connection.failed) connection.output += request.bytes;
        break;
      case Request::Kind::kReceive:
      case Request::Kind::kPause:
        connection.receiving = request.kind == Request::Kind::kReceive;
        break;
      case Request::Kind::kClose:
        connection.closing = true;
        break;
    }
  }
}

bool TcpStreamServer::Accept() {
  sockaddr_storage peer{};
  socklen_t length = sizeof(peer);
  const int fd =
      accept4(listener_, reinterpret_cast<sockaddr*>(&peer), &length, SOCK_NONBLOCK | SOCK_CLOEXEC);
  if (fd < 0) return false;  // none waiting, or the client left before it was taken
  const int on = 1;
  setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof(on));
  auto connection = std::make_unique<Connection>();
  connection->fd = fd;
  connection->id = nextId_++;
  Connection& added = *connection;
  open_.emplace(added.id, std::move(connection));
  events_->OnConnected(added.id, PeerText(peer, length));
  return true;  // the next Serve applies a close the owner asked for at once, before any read
}

void TcpStreamServer::Receive(Connection& connection) {
  if (connection.failed || connection.inputEnded || connection.closing) return;
  char buffer[kReceiveBuffer];
  const ssize_t received = recv(connection.fd, buffer, sizeof(buffer), MSG_DONTWAIT);
  if (received > 0) {
    events_->OnReceived(connection.id, std::string_view(buffer, static_cast<size_t>(received)));
  } else if (received == 0) {
    EndInput(connection);
  } else if (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) {
    connection.failed = true;
    connection.output.clear();
    EndInput(connection);
  }
}

void TcpStreamServer::Flush(Connection& connection) {
  while (!connection.output.empty() && !connection.failed) {
    const ssize_t sent = send(connection.fd, connection.output.data(), connection.output.size(),
                              MSG_NOSIGNAL | MSG_DONTWAIT);
    if (sent > 0) {
      connection.output.erase(0, static_cast<size_t>(sent));
    } else if (errno == EAGAIN || errno == EWOULDBLOCK) {
      return;
    } else if (errno != EINTR) {
      connection.failed = true;
      connection.output.clear();
      EndInput(connection);
    }
  }
}

void TcpStreamServer::EndInput(Connection& connection) {
  if (connection.inputEnded || connection.closing) return;
  connection.inputEnded = true;
  events_->OnInputEnded(connection.id);
}

void TcpStreamServer::CloseDescriptors() {
  if (listener_ >= 0) close(listener_);
  if (wake_ >= 0) close(wake_);
  listener_ = -1;
  wake_ = -1;
}

}  // namespace mirel
