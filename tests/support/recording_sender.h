// A command sender that records every frame instead of sending it.
//
// Thread safety: all members may be called from several threads at once.
#pragma once

#include <cstdint>
#include <mutex>
#include <vector>

#include "commands/command_sender.h"

namespace mirel::test {

using Words = std::vector<uint16_t>;

struct SentFrame {
  int channel;
  Words words;
  bool operator==(const SentFrame&) const = default;
};

class RecordingSender final : public CommandSender {
 public:
  // Both modules start present.
  void SetPresent(int channel, bool present);
  // The n-th call of SendModuleCommand from now (1 = the next one) is refused: it returns 0 and
  // records nothing.
  void RefuseCommand(int n);

  int16_t IsModulePresent(int channel) override;
  // Records the frame and returns byteCount; 0 for an absent module or a refused command.
  int16_t SendModuleCommand(const uint16_t* words, uint16_t byteCount, int channel) override;

  std::vector<SentFrame> Frames() const;  // in the order they went out, both channels
  std::vector<Words> Frames(int channel) const;
  int Attempts() const;  // calls of SendModuleCommand, taken or not
  void Clear();

 private:
  mutable std::mutex mutex_;
  bool present_[2] = {true, true};
  int attempts_ = 0;
  int refusedAttempt_ = 0;  // 0: none
  std::vector<SentFrame> frames_;
};

}  // namespace mirel::test
