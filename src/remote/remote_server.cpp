#include "remote/remote_server.h"

#include <algorithm>
#include <chrono>
#include <utility>
#include <vector>

#include "platform/tcp_stream_server.h"

namespace mirel::remote {
namespace {

bool Acts(const ProgramMessage& message) {
  return std::any_of(message.units.begin(), message.units.end(),
                     [](const ProgramUnit& unit) { return !unit.query; });
}

}  // namespace

RemoteServer::RemoteServer(RemoteServices services, const CommandTable& table, DeviceStatus& device)
    : services_(std::move(services)), table_(table), device_(device) {}

RemoteServer::~RemoteServer() {
  Stop();
  alive_.reset();
}

bool RemoteServer::Start(const RemoteSettings& settings) {
  ProtocolLog& protocol = services_.protocol;
  const std::string& address = settings.listen.address;
  if (!services_.network.Start(address, settings.listen.port, *this)) {
    protocol.WriteProtocol(std::string(kRemoteProtocolTag) + "АВАРИЯ! Сервер SCPI не запущен на " +
                           EndpointText(address, settings.listen.port) + ": " +
                           services_.network.LastErrorText());
    services_.operatorServices.Beep();
    return false;
  }
  busyTimeoutMs_ = settings.busyTimeoutMs;
  const std::string endpoint = EndpointText(address, services_.network.Port());
  protocol.WriteProtocol(std::string(kRemoteProtocolTag) + "сервер SCPI запущен на " + endpoint);
  if (!IsLoopbackAddress(address)) {
    protocol.WriteProtocol(std::string(kRemoteProtocolTag) +
                           "ВНИМАНИЕ! Сервер доступен из сети на " + endpoint +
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
    Enqueue(Item::Kind::kRefused, id, peer);
    return;
  }
  clients_.emplace(id, Client{});
  Enqueue(Item::Kind::kConnected, id, peer);
}

void RemoteServer::OnReceived(ConnectionId id, std::string_view bytes) {
  const auto client = clients_.find(id);
  if (client == clients_.end()) return;
  client->second.framer.Feed(
      bytes,
      [&](const std::string& line) {
        Enqueue(Item::Kind::kLine, id, {}, ParseProgramMessage(line));
      },
      [&] { Enqueue(Item::Kind::kOverrun, id); });
}

void RemoteServer::OnInputEnded(ConnectionId id) {
  if (clients_.erase(id) == 0) return;
  Enqueue(Item::Kind::kEnded, id);
}

void RemoteServer::Enqueue(Item::Kind kind, ConnectionId id, std::string text,
                           ProgramMessage message) {
  Item item;
  item.kind = kind;
  item.id = id;
  item.text = std::move(text);
  item.acts = kind == Item::Kind::kLine && Acts(message);
  item.message = std::move(message);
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
      const auto next = NextToRun(mayRun);
      if (next == queue_.end()) break;
      item = std::move(*next);
      queue_.erase(next);
      if (item.kind == Item::Kind::kLine && queuedLines_[item.id]-- == kMaxQueuedLines)
        services_.network.SetReceiving(item.id, true);
    }
    Process(item, mayRun);
  }
  draining_ = false;
}

std::deque<RemoteServer::Item>::iterator RemoteServer::NextToRun(bool& mayRun) {
  const bool gateOpen = MayRun();
  std::vector<ConnectionId> held;  // clients with an earlier item that waits
  for (auto item = queue_.begin(); item != queue_.end(); ++item) {
    if (std::find(held.begin(), held.end(), item->id) != held.end()) continue;
    if (!item->acts || gateOpen) {
      mayRun = true;
      return item;
    }
    if (busyTimeoutMs_ > 0 && HasElapsed(services_.clock, item->arrived, busyTimeoutMs_)) {
      mayRun = false;
      return item;
    }
    held.push_back(item->id);
  }
  waiting_ = !held.empty();
  if (waiting_) waitChanged_.notify_all();
  return queue_.end();
}

void RemoteServer::Process(Item& item, bool mayRun) {
  ProtocolLog& protocol = services_.protocol;
  switch (item.kind) {
    case Item::Kind::kConnected:
      sessions_[item.id] = std::make_unique<ScpiSession>(table_, device_, item.text);
      protocol.WriteProtocol(std::string(kRemoteProtocolTag) + "подключён клиент " + item.text);
      return;
    case Item::Kind::kRefused:
      protocol.WriteProtocol(std::string(kRemoteProtocolTag) + "отказано клиенту " + item.text +
                             ", уже подключено клиентов: " + std::to_string(kMaxClients));
      return;
    case Item::Kind::kEnded: {
      const auto session = sessions_.find(item.id);
      protocol.WriteProtocol(std::string(kRemoteProtocolTag) + "отключён клиент " +
                             session->second->Client());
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
      if (const std::optional<std::string> response = session.Run(item.message))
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
