// A module endpoint for transport tests: records what the host sends (with the bit rate it was
// sent at), hands the host the bytes a test queues (due at once), optionally echoes, and has
// settable modem lines; its clock is the real one.
//
// Thread safety: every member may be called from any thread; one mutex guards the state.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <vector>

#include "module_endpoint.h"

namespace mirel::test {

class FakeEndpoint final : public emu::ModuleEndpoint {
 public:
  struct Received {
    uint8_t byte;
    uint32_t baudRate;
    bool operator==(const Received&) const = default;
  };

  explicit FakeEndpoint(ModemLines lines = {true, true, true}) : lines_(lines) {}

  void HostWrite(uint8_t byte, uint32_t hostBaudRate) override;
  bool HostRead(uint8_t& byte, uint32_t hostBaudRate) override;
  int HostQueued() override;
  void HostPurge() override;
  ModemLines Lines() override;
  int MsToNextActivity() override;
  int MsToNextHostByte() override { return -1; }  // every byte is due at once
  void SetListener(emu::EndpointListener* listener) override;
  uint32_t Ticks() override;

  void SetLines(ModemLines lines);
  void SetEcho(bool echo);
  void QueueForHost(const std::vector<uint8_t>& bytes);
  std::vector<Received> ReceivedBytes();
  int Purges();
  // The bit rate of the host's last read.
  uint32_t LastReadBaudRate();
  // Waits up to timeoutMs of real time until at least count bytes were received.
  bool WaitForReceived(size_t count, uint32_t timeoutMs = 10000);
  bool WaitForPurges(int count, uint32_t timeoutMs = 10000);

 private:
  bool WaitUntil(const std::function<bool()>& done, uint32_t timeoutMs);

  std::mutex mutex_;
  std::condition_variable changed_;
  ModemLines lines_;                           // guarded by mutex_
  bool echo_ = false;                          // guarded by mutex_
  std::deque<uint8_t> toHost_;                 // guarded by mutex_
  std::vector<Received> received_;             // guarded by mutex_
  int purges_ = 0;                             // guarded by mutex_
  uint32_t lastReadBaudRate_ = 0;              // guarded by mutex_
  emu::EndpointListener* listener_ = nullptr;  // guarded by mutex_
};

}  // namespace mirel::test
