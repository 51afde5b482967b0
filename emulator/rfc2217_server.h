// Serves one module endpoint as a network serial port (Telnet with RFC 2217 Com Port Control),
// so that a program with an "rfc2217://host:port" port talks to the emulated module.
//
// One client at a time: a second connection while one is served is closed at once; when a client
// leaves, the next may connect. The server answers every setting, uses the client's bit rate for
// the endpoint's bytes, reports the endpoint's modem lines right after the client agrees to the
// option and on every change, carries data both ways in the order it was sent, and purges the
// endpoint's queue on request.
//
// Thread safety: Start, Stop and the destructor belong to the owner's thread. A serving thread
// talks to the client and calls the endpoint (whose members may be called from any thread).
// Port, ClientConnected and ClientSettings may be called from any thread.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "module_endpoint.h"
#include "platform/serial_backend.h"

namespace mirel::emu {

class Rfc2217Server {
 public:
  explicit Rfc2217Server(ModuleEndpoint& endpoint);
  ~Rfc2217Server();
  Rfc2217Server(const Rfc2217Server&) = delete;
  Rfc2217Server& operator=(const Rfc2217Server&) = delete;

  // Listens on the address (a numeric IPv4 or IPv6 address or a host name) and port, 0 for a free
  // port, and starts serving. False, with LastErrorText, when that fails or it already serves.
  bool Start(const std::string& bindAddress = "127.0.0.1", uint16_t port = 0);
  // Ends the serving thread and closes the connections. Does nothing when not serving.
  void Stop();
  // The port listened on (the one chosen when Start was given 0).
  uint16_t Port() const { return port_.load(); }
  bool ClientConnected() const { return clientConnected_.load(); }
  // The line settings the current or last client set (9600 8N1, no flow, DTR off until one does).
  LineSettings ClientSettings() const;
  std::string LastErrorText() const { return lastError_; }

 private:
  class Session;

  void Run();
  // Wakes the serving thread (from any thread).
  void Wake();
  void Accept(std::unique_ptr<Session>& session);
  void PublishSettings(const LineSettings& settings);
  void CloseDescriptors();

  ModuleEndpoint& endpoint_;
  int listener_ = -1;
  int wake_ = -1;  // eventfd that Stop and the session's endpoint listener signal
  std::atomic<uint16_t> port_{0};
  std::atomic<bool> stopping_{false};
  std::atomic<bool> clientConnected_{false};
  std::thread thread_;
  std::string lastError_;

  mutable std::mutex settingsMutex_;
  LineSettings settings_;  // guarded by settingsMutex_
};

}  // namespace mirel::emu
