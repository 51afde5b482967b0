// The remote-control server: SCPI over a stream socket (raw TCP, port 5025 by convention), one
// line per program message, answers ended by LF.
//
// Every command runs on the user-interface thread, one at a time. The network thread only cuts
// and parses lines and hands them over (UiDispatcher::Post); the answers go back through the
// stream server's queue, so the user-interface thread never waits for the network. Each client has
// its own session: error queue, status registers.
//
// Order: each client's lines run in the order it sent them, and the lines of all clients in the
// order they arrived, with one exception. While mayRunCommand answers false (the operator has a
// modal window open) a line that acts waits; a line of queries only (every unit a query) reads
// state and runs at once, ahead of the waiting lines of other clients, as if they had arrived
// after it. A client's own lines never pass each other: behind its waiting line, its queries wait
// too. With a busy time-out, a line that waited that long fails with an execution error instead.
//
// - At most kMaxClients clients; one more gets one error line and is disconnected. A client
//   counts from its connection until its input ended (it closed or half-closed its side).
// - A line longer than kMaxLineBytes is dropped up to its line end; the client's queue gets
//   -363 "Input buffer overrun".
// - A client whose lines wait unrun kMaxQueuedLines deep is not read until they ran.
// - A client that ends its input (also by a half-close) still has the lines it sent run, once;
//   their answers go out, and then the server closes the connection.
// - The protocol records the server's start and every client's connection and disconnection.
//
// Thread safety: construction, Start, Stop and destruction on the user-interface thread; the
// stream events on the network thread.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "platform/clock.h"
#include "platform/operator_services.h"
#include "platform/stream_server.h"
#include "platform/ui_dispatcher.h"
#include "protocol/protocol_log.h"
#include "remote/command_table.h"
#include "remote/line_framer.h"
#include "remote/remote_settings.h"
#include "remote/scpi_session.h"

namespace mirel::remote {

// The start of every protocol line about remote control.
inline constexpr const char* kRemoteProtocolTag = "Удалённое управление: ";

struct RemoteServices {
  StreamServer& network;
  UiDispatcher& ui;
  Clock& clock;
  ProtocolLog& protocol;
  OperatorServices& operatorServices;
  // Asked on the user-interface thread before each command: may a remote command run now? Empty:
  // always.
  std::function<bool()> mayRunCommand;
};

class RemoteServer final : private StreamEvents {
 public:
  static constexpr size_t kMaxClients = 4;
  static constexpr size_t kMaxLineBytes = 65536;
  static constexpr size_t kMaxQueuedLines = 64;
  // How often a waiting command asks again whether it may run.
  static constexpr uint32_t kRetryMs = 20;

  // device: the conditions every client's status registers latch (user-interface thread).
  RemoteServer(RemoteServices services, const CommandTable& table, DeviceStatus& device);
  ~RemoteServer() override;
  RemoteServer(const RemoteServer&) = delete;
  RemoteServer& operator=(const RemoteServer&) = delete;

  // Listens where settings say. A refused listen is one protocol line and a beep, and false: the
  // program goes on without the server.
  bool Start(const RemoteSettings& settings);
  void Stop();

 private:
  struct Item {
    enum class Kind { kConnected, kRefused, kLine, kOverrun, kEnded } kind = Kind::kLine;
    ConnectionId id = 0;
    std::string text;        // kConnected, kRefused: the peer
    ProgramMessage message;  // kLine
    bool acts = false;       // kLine: a unit is not a query, so the line waits for the gate
    uint32_t arrived = 0;    // clock ticks
  };
  struct Client {
    LineFramer framer{kMaxLineBytes};
  };

  void OnConnected(ConnectionId id, const std::string& peer) override;
  void OnReceived(ConnectionId id, std::string_view bytes) override;
  void OnInputEnded(ConnectionId id) override;

  // Network thread: queues an item and makes sure a drain is posted.
  void Enqueue(Item::Kind kind, ConnectionId id, std::string text = {},
               ProgramMessage message = {});
  void PostDrain();  // requestMutex_ held
  // User-interface thread: runs the queued items in order as far as the gate lets it.
  void Drain();
  // The next item that may run now (queueMutex_ held): queue_.end() when every item is held back
  // by the gate. mayRun: false for a line that waited its busy time-out and fails.
  std::deque<Item>::iterator NextToRun(bool& mayRun);
  // mayRun: false for a line that waited its busy time-out and fails.
  void Process(Item& item, bool mayRun);
  bool MayRun() const { return !services_.mayRunCommand || services_.mayRunCommand(); }
  void Retry();  // the retry thread: posts a drain every kRetryMs while a command waits

  RemoteServices services_;
  const CommandTable& table_;
  DeviceStatus& device_;
  uint32_t busyTimeoutMs_ = 0;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);  // posted drains check it

  std::map<ConnectionId, Client> clients_;  // network thread: the connected clients

  std::mutex queueMutex_;  // guards the members up to retry_
  std::condition_variable waitChanged_;
  std::deque<Item> queue_;
  std::map<ConnectionId, size_t> queuedLines_;
  bool drainPosted_ = false;
  bool waiting_ = false;  // a line waits for the gate
  bool stopping_ = false;
  std::thread retry_;

  std::map<ConnectionId, std::unique_ptr<ScpiSession>> sessions_;  // user-interface thread
  bool draining_ = false;  // user-interface thread: a drain runs (a command may nest a loop)
};

}  // namespace mirel::remote
