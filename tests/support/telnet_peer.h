// A scripted Telnet end for network serial tests: connects to a server or listens for a client on
// 127.0.0.1, sends raw bytes, negotiations and Com Port subnegotiations, and records what arrives
// as a list of events ("WILL 44", "CP101[00 00 25 80]") and the data bytes.
//
// Thread safety: none; one test thread drives a peer.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "platform/telnet_codec.h"

namespace mirel::test {

class TelnetPeer final : private telnet::TelnetDecoder::Handler {
 public:
  TelnetPeer() = default;
  ~TelnetPeer() override;
  TelnetPeer(const TelnetPeer&) = delete;
  TelnetPeer& operator=(const TelnetPeer&) = delete;

  bool Connect(uint16_t port);
  // Listens on a free port of 127.0.0.1 and returns it (0 on failure).
  uint16_t Listen();
  bool Accept(uint32_t timeoutMs = 10000);
  void Close();

  void Send(const std::vector<uint8_t>& bytes);
  void SendNegotiation(uint8_t verb, uint8_t option);
  void SendComPort(uint8_t command, const std::vector<uint8_t>& value);

  // Reads until the event list holds the event (compared whole), up to timeoutMs of real time.
  bool WaitForEvent(const std::string& event, uint32_t timeoutMs = 10000);
  bool WaitForData(size_t count, uint32_t timeoutMs = 10000);
  // Reads until the other end closes the connection.
  bool WaitForClose(uint32_t timeoutMs = 10000);
  // Reads what arrives within ms.
  void ReadFor(uint32_t ms);

  // Events so far, joined with ','.
  const std::string& Events() const { return events_; }
  const std::vector<uint8_t>& Data() const { return data_; }
  void ClearEvents() { events_.clear(); }
  void ClearData() { data_.clear(); }

 private:
  void OnData(uint8_t byte) override { data_.push_back(byte); }
  void OnNegotiation(uint8_t verb, uint8_t option) override;
  void OnComPort(uint8_t command, std::span<const uint8_t> value) override;
  void AddEvent(const std::string& event);
  // Reads once, waiting up to timeoutMs; false when nothing came.
  bool ReadOnce(int timeoutMs);
  template <typename Done>
  bool ReadUntil(uint32_t timeoutMs, Done done);

  int listener_ = -1;
  int socket_ = -1;
  bool closed_ = false;
  telnet::TelnetDecoder decoder_;
  std::string events_;
  std::vector<uint8_t> data_;
};

// Bytes as lower-case hex pairs separated by spaces.
std::string HexBytes(std::span<const uint8_t> bytes);

}  // namespace mirel::test
