#include "platform/interruptible_thread.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>

namespace mirel {
namespace {

// A body blocked in a read that nothing but a signal ends, as a wait for a line change is.
class BlockedReader {
 public:
  BlockedReader() { EXPECT_EQ(pipe(pipe_), 0); }
  ~BlockedReader() {
    close(pipe_[0]);
    close(pipe_[1]);
  }

  InterruptibleThread::Body Body() {
    return [this](const std::atomic<bool>& stopping) {
      while (!stopping) {
        char byte;
        if (read(pipe_[0], &byte, 1) < 0 && errno == EINTR) ++interrupted;
      }
    };
  }

  std::atomic<int> interrupted{0};

 private:
  int pipe_[2] = {-1, -1};
};

TEST(InterruptibleThreadTest, StopEndsABodyBlockedInASystemCall) {
  BlockedReader reader;
  InterruptibleThread thread;
  ASSERT_TRUE(thread.Start(reader.Body()));
  usleep(20000);  // let it block
  thread.Stop();
  EXPECT_GE(reader.interrupted, 1);
}

// Stopped at once, the body may not have entered its call when the first signal comes: the
// signal is repeated until the body ended. A thread can be started again after a stop.
TEST(InterruptibleThreadTest, StopRightAfterTheStartStillEndsTheBody) {
  BlockedReader reader;
  InterruptibleThread thread;
  for (int round = 0; round < 200; ++round) {
    ASSERT_TRUE(thread.Start(reader.Body()));
    thread.Stop();
  }
}

}  // namespace
}  // namespace mirel
