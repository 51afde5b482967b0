#include "support/fake_endpoint.h"

#include <chrono>

#include "platform/clock.h"

namespace mirel::test {

void FakeEndpoint::HostWrite(uint8_t byte, uint32_t hostBaudRate) {
  {
    const std::lock_guard lock(mutex_);
    received_.push_back({byte, hostBaudRate});
    if (echo_) toHost_.push_back(byte);
  }
  changed_.notify_all();
}

bool FakeEndpoint::HostRead(uint8_t& byte, uint32_t hostBaudRate) {
  const std::lock_guard lock(mutex_);
  if (toHost_.empty()) return false;
  byte = toHost_.front();
  toHost_.pop_front();
  lastReadBaudRate_ = hostBaudRate;
  return true;
}

int FakeEndpoint::HostQueued() {
  const std::lock_guard lock(mutex_);
  return static_cast<int>(toHost_.size());
}

void FakeEndpoint::HostPurge() {
  {
    const std::lock_guard lock(mutex_);
    toHost_.clear();
    ++purges_;
  }
  changed_.notify_all();
}

ModemLines FakeEndpoint::Lines() {
  const std::lock_guard lock(mutex_);
  return lines_;
}

int FakeEndpoint::MsToNextActivity() {
  const std::lock_guard lock(mutex_);
  return toHost_.empty() ? -1 : 0;
}

void FakeEndpoint::SetListener(emu::EndpointListener* listener) {
  const std::lock_guard lock(mutex_);
  listener_ = listener;
}

uint32_t FakeEndpoint::Ticks() { return SteadyClock().Ticks(); }

void FakeEndpoint::SetLines(ModemLines lines) {
  const std::lock_guard lock(mutex_);
  const bool changed = lines != lines_;
  lines_ = lines;
  if (changed && listener_ != nullptr) listener_->LinesChanged(lines, Ticks());
}

void FakeEndpoint::SetEcho(bool echo) {
  const std::lock_guard lock(mutex_);
  echo_ = echo;
}

void FakeEndpoint::QueueForHost(const std::vector<uint8_t>& bytes) {
  const std::lock_guard lock(mutex_);
  toHost_.insert(toHost_.end(), bytes.begin(), bytes.end());
  if (listener_ != nullptr) listener_->BytesQueued();
}

std::vector<FakeEndpoint::Received> FakeEndpoint::ReceivedBytes() {
  const std::lock_guard lock(mutex_);
  return received_;
}

int FakeEndpoint::Purges() {
  const std::lock_guard lock(mutex_);
  return purges_;
}

uint32_t FakeEndpoint::LastReadBaudRate() {
  const std::lock_guard lock(mutex_);
  return lastReadBaudRate_;
}

bool FakeEndpoint::WaitForReceived(size_t count, uint32_t timeoutMs) {
  return WaitUntil([&] { return received_.size() >= count; }, timeoutMs);
}

bool FakeEndpoint::WaitForPurges(int count, uint32_t timeoutMs) {
  return WaitUntil([&] { return purges_ >= count; }, timeoutMs);
}

bool FakeEndpoint::WaitUntil(const std::function<bool()>& done, uint32_t timeoutMs) {
  std::unique_lock lock(mutex_);
  return changed_.wait_for(lock, std::chrono::milliseconds(timeoutMs), done);
}

}  // namespace mirel::test
