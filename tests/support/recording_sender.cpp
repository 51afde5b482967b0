/*
 * Takes the commands meant for a module, counts each one, then refuses it with 0 or keeps it as a
 * frame that tests read back as a copy. One mutex guards the presence flags, the counters and the
 * frames, so a test can read while another thread sends.
 */
#include "support/recording_sender.h"

namespace mirel::test {

void RecordingSender::SetPresent(int channel, bool present) {
  std::lock_guard<std::mutex> guard(mutex_);
  present_[channel == 0 ? 0 : 1] = present;
}

void RecordingSender::RefuseCommand(int n) {
  std::lock_guard<std::mutex> guard(mutex_);
  // Attempts count from the last Clear: after 3 calls, n = 1 gives 4, which the next call reaches
  // once it has incremented the counter.
  refusedAttempt_ = attempts_ + n;
}

int16_t RecordingSender::IsModulePresent(int channel) {
  std::lock_guard<std::mutex> guard(mutex_);
  return present_[channel == 0 ? 0 : 1] ? 1 : 0;
}

int16_t RecordingSender::SendModuleCommand(const uint16_t* words, uint16_t byteCount, int channel) {
  std::lock_guard<std::mutex> guard(mutex_);
  ++attempts_;
  if (!present_[channel == 0 ? 0 : 1] || attempts_ == refusedAttempt_) return 0;
  frames_.push_back({channel, Words(words, words + byteCount / 2)});
  return static_cast<int16_t>(byteCount);
}

std::vector<SentFrame> RecordingSender::Frames() const {
  std::lock_guard<std::mutex> guard(mutex_);
  return frames_;
}

std::vector<Words> RecordingSender::Frames(int channel) const {
  std::lock_guard<std::mutex> guard(mutex_);
  std::vector<Words> result;
  for (const SentFrame& frame : frames_) {
    if (frame.channel == channel) result.push_back(frame.words);
  }
  return result;
}

int RecordingSender::Attempts() const {
  std::lock_guard<std::mutex> guard(mutex_);
  return attempts_;
}

void RecordingSender::Clear() {
  std::lock_guard<std::mutex> guard(mutex_);
  frames_.clear();
  attempts_ = 0;
  // Left standing, an old refusal would hit a later call as the count starts again from 0. The
  // presence flags stay as they are.
  refusedAttempt_ = 0;
}

}  // namespace mirel::test
