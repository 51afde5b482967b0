#include "remote/remote_server.h"

#include <chrono>
#include <utility>

#include "platform/tcp_stream_server.h"

namespace mirel::remote {
namespace {

constexpr const char* kTag = "Удалённое управление: ";

}  // namespace

RemoteServer::RemoteServer(RemoteServices services, const CommandTable& table)
    : services_(std::move(services)), table_(table) {}

RemoteServer::~RemoteServer() {
  Stop();
  alive_.reset();
}

bool RemoteServer::Start(const RemoteSettings& settings) {
  ProtocolLog& protocol = services_.protocol;
  const std::string& address = settings.listen.address;
  if (!services_.network.Start(address, settings.listen.port, *this)) {
    protocol.WriteProtocol(std::string(kTag) + "АВАРИЯ! Сервер SCPI не запущен на " +
                           EndpointText(address, settings.listen.port) + ": " +
                           services_.network.LastErrorText());
    services_.operatorServices.Beep();
    return false;
  }
  busyTimeoutMs_ = settings.busyTimeoutMs;
  const std::string endpoint = EndpointText(address, services_.network.Port());
  protocol.WriteProtocol(std::string(kTag) + "сервер SCPI запущен на " + endpoint);
  if (!IsLoopbackAddress(address)) {
    protocol.WriteProtocol(std::string(kTag) + "ВНИМАНИЕ! Сервер доступен из сети на " + endpoint +
                           " и не проверяет подлинность клиентов");
  }
  {
    const std::lock_guard lock(queueMutex_);
    stopping_ = false;
  }
  retry_ = std::thread(&RemoteServer::Retry, this);
  return true;
}

void RemoteServer::Stop() {
  services_.network.Stop();
  if (retry_.joinable()) {
    {
      const std::lock_guard lock(queueMutex_);
      stopping_ = true;
    }
    waitChanged_.notify_all();
    retry_.join();
  }
}

void RemoteServer::OnConnected(ConnectionId id, const std::string& peer) {
  if (clients_.size() >= kMaxClients) {
    services_.network.Send(id, ErrorResponse(ScpiError::kSystemError,
                                             "too many clients, at most " +
                                                 std::to_string(kMaxClients) + " are served") +
                                   "\n");
    services_.network.Close(id);
    Enqueue({Item::Kind::kRefused, id, peer});
    return;
  }
  clients_.emplace(id, Client{});
  Enqueue({Item::Kind::kConnected, id, peer});
}

void RemoteServer::OnReceived(ConnectionId id, std::string_view bytes) {
  const auto client = clients_.find(id);
  if (client == clients_.end()) return;
  client->second.framer.Feed(
      bytes,
      [&](std::string line) {
        Enqueue({Item::Kind::kLine, id, std::move(line)});
      },
      [&] {
        Enqueue({Item::Kind::kOverrun, id, {}});
      });
}

void RemoteServer::OnInputEnded(ConnectionId id) {
  if (clients_.erase(id) == 0) return;
  Enqueue({Item::Kind::kEnded, id, {}});
}

void RemoteServer::Enqueue(Item item) {
  item.arrived = services_.clock.Ticks();
  const std::lock_guard lock(queueMutex_);
  if (item.kind == Item::Kind::kLine && ++queuedLines_[item.id] == kMaxQueuedLines)
    services_.network.SetReceiving(item.id, false);
  queue_.push_back(std::move(item));
  PostDrain();
}

void RemoteServer::PostDrain() {
  if (drainPosted_) return;
  drainPosted_ = true;
  services_.ui.Post([alive = std::weak_ptr<bool>(alive_), this] {
    if (alive.lock()) Drain();
  });
}

void RemoteServer::Drain() {
  if (draining_) return;  // a command's nested event loop: the outer drain goes on after it
  draining_ = true;
  for (;;) {
    Item item;
    bool mayRun = true;
    {
      const std::lock_guard lock(queueMutex_);
      drainPosted_ = false;
      waiting_ = false;
      if (queue_.empty()) break;
      Item& head = queue_.front();
      mayRun = head.kind != Item::Kind::kLine || MayRun();
      if (!mayRun &&
          !(busyTimeoutMs_ > 0 && HasElapsed(services_.clock, head.arrived, busyTimeoutMs_))) {
        waiting_ = true;
        waitChanged_.notify_all();
        break;
      }
      item = std::move(head);
      queue_.pop_front();
      if (item.kind == Item::Kind::kLine && queuedLines_[item.id]-- == kMaxQueuedLines)
        services_.network.SetReceiving(item.id, true);
    }
    Process(item, mayRun);
  }
  draining_ = false;
}

void RemoteServer::Process(Item& item, bool mayRun) {
  ProtocolLog& protocol = services_.protocol;
  switch (item.kind) {
    case Item::Kind::kConnected:
      sessions_[item.id] = std::make_unique<ScpiSession>(table_, item.text);
      protocol.WriteProtocol(std::string(kTag) + "подключён клиент " + item.text);
      return;
    case Item::Kind::kRefused:
      protocol.WriteProtocol(std::string(kTag) + "отказано клиенту " + item.text +
                             ", уже подключено клиентов: " + std::to_string(kMaxClients));
      return;
    case Item::Kind::kEnded: {
      const auto session = sessions_.find(item.id);
      protocol.WriteProtocol(std::string(kTag) + "отключён клиент " + session->second->Client());
      sessions_.erase(session);
      {
        const std::lock_guard lock(queueMutex_);
        queuedLines_.erase(item.id);
      }
      services_.network.Close(item.id);
      return;
    }
    case Item::Kind::kOverrun:
      sessions_.at(item.id)->Status().Raise(
          ScpiError::kInputBufferOverrun,
          "a line is longer than " + std::to_string(kMaxLineBytes) + " bytes");
      return;
    case Item::Kind::kLine: {
      ScpiSession& session = *sessions_.at(item.id);
      if (!mayRun) {
        session.Status().Raise(ScpiError::kExecutionError,
                               "the operator has a window open; the line was not run");
        return;
      }
      if (const std::optional<std::string> response = session.Run(item.text))
        services_.network.Send(item.id, *response + "\n");
      return;
    }
  }
}

void RemoteServer::Retry() {
  std::unique_lock lock(queueMutex_);
  while (!stopping_) {
    if (!waiting_) {
      waitChanged_.wait(lock);
      continue;
    }
    waitChanged_.wait_for(lock, std::chrono::milliseconds(kRetryMs));
    if (waiting_ && !stopping_) PostDrain();
  }
}

}  // namespace mirel::remote
