// A listening stream socket and its connections, served by a network thread of its own: what the
// remote-control server needs of the network.
//
// Thread safety: Start, Stop and Port belong to the owner's thread. The events are called on the
// network thread, one at a time, and must not block. Send, SetReceiving and Close may be called
// from any thread: they queue the request for the network thread and return at once.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace mirel {

// Numbers the connections of one server; never reused.
using ConnectionId = uint64_t;

class StreamEvents {
 public:
  virtual ~StreamEvents() = default;
  // A client connected; peer is its numeric address and port ("127.0.0.1:50312", "[::1]:50312").
  virtual void OnConnected(ConnectionId id, const std::string& peer) = 0;
  virtual void OnReceived(ConnectionId id, std::string_view bytes) = 0;
  // The client sends nothing more: it closed its side or the connection failed. Once for each
  // connection that was not closed first; the connection stays until Close.
  virtual void OnInputEnded(ConnectionId id) = 0;
};

class StreamServer {
 public:
  virtual ~StreamServer() = default;
  // Listens on a numeric IPv4 or IPv6 address and a port (0: a free one) and starts serving.
  // False, with LastErrorText, when that fails.
  virtual bool Start(const std::string& address, uint16_t port, StreamEvents& events) = 0;
  // Ends the network thread and closes every connection. Does nothing when not serving.
  virtual void Stop() = 0;
  // The port listened on (the chosen one when Start was given 0).
  virtual uint16_t Port() const = 0;
  virtual std::string LastErrorText() const = 0;

  // Queues bytes for the client; dropped when its connection failed or is gone.
  virtual void Send(ConnectionId id, std::string bytes) = 0;
  // Stops or resumes taking the client's bytes (the network holds them meanwhile).
  virtual void SetReceiving(ConnectionId id, bool receiving) = 0;
  // Closes the connection once the bytes queued before went out (or could not); no event for it
  // follows the close.
  virtual void Close(ConnectionId id) = 0;
};

}  // namespace mirel
