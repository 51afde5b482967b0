// StreamServer on TCP sockets (POSIX): one poll loop on a thread of its own that sleeps until a
// socket or a request needs it.
//
// A connection is read only while its client has taken the answers sent to it (less than
// kOutputBacklog bytes wait), so a client that never reads cannot make the program hold more. A
// connection the owner closed is gone as soon as its output went out. Before each new connection
// is reported, the open ones are served once more, so that a client that left before the next one
// connected has had its end of input reported first.
//
// Thread safety: as StreamServer.
#pragma once

#include <poll.h>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/stream_server.h"

namespace mirel {

class TcpStreamServer final : public StreamServer {
 public:
  static constexpr size_t kOutputBacklog = 1 << 20;

  TcpStreamServer();
  ~TcpStreamServer() override;
  TcpStreamServer(const TcpStreamServer&) = delete;
  TcpStreamServer& operator=(const TcpStreamServer&) = delete;

  bool Start(const std::string& address, uint16_t port, StreamEvents& events) override;
  void Stop() override;
  uint16_t Port() const override { return port_; }
  std::string LastErrorText() const override { return lastError_; }

  void Send(ConnectionId id, std::string bytes) override;
  void SetReceiving(ConnectionId id, bool receiving) override;
  void Close(ConnectionId id) override;

 private:
  struct Connection;
  struct Request {
    enum class Kind { kSend, kReceive, kPause, kClose } kind;
    ConnectionId id;
    std::string bytes;
  };

  void Queue(Request request);
  void Run();
  // Applies the requests, then polls the wake-up, the listener and the connections for up to
  // timeoutMs (-1: until one of them needs it) and serves the connections. False when the poll
  // failed or the server stops; incoming: a connection waits to be taken.
  bool Serve(int timeoutMs, bool& incoming);
  void ApplyRequests();
  // Takes one waiting connection and reports it; false when none waited.
  bool Accept();
  // Reads what the socket holds, up to one buffer.
  void Receive(Connection& connection);
  void Flush(Connection& connection);
  void EndInput(Connection& connection);
  void CloseDescriptors();

  StreamEvents* events_ = nullptr;
  int listener_ = -1;
  int wake_ = -1;  // eventfd: a request is queued, or Stop
  uint16_t port_ = 0;
  std::string lastError_;
  std::atomic<bool> stopping_{false};
  std::thread thread_;

  ConnectionId nextId_ = 1;                                   // network thread
  std::map<ConnectionId, std::unique_ptr<Connection>> open_;  // network thread
  std::vector<pollfd> entries_;                               // network thread: Serve's poll
  std::vector<Connection*> polled_;                           // the connection of each entry
  std::mutex requestMutex_;
  std::vector<Request> requests_;  // guarded by requestMutex_
};

// True for a numeric IPv4 or IPv6 address ("127.0.0.1", "::1"); names are not resolved.
bool IsNumericAddress(const std::string& address);
// True for a numeric loopback address: 127.0.0.0/8, ::1 and IPv4-mapped 127.x.
bool IsLoopbackAddress(const std::string& address);
// "127.0.0.1:5025", "[::1]:5025".
std::string EndpointText(const std::string& address, uint16_t port);

}  // namespace mirel
