// A thread whose body blocks in a system call that only a signal can end, such as the wait for a
// modem line change (TIOCMIWAIT). Stop asks the body to end and interrupts the call it is in with
// the wake signal (SIGRTMIN, whose handler does nothing), again and again until the body has
// returned: a signal that comes just before the body enters its call would otherwise be lost.
//
// Thread safety: Start and Stop belong to the owner's thread; the body runs on its own.
#pragma once

#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

namespace mirel {

class InterruptibleThread {
 public:
  using Body = std::function<void(const std::atomic<bool>& stopping)>;

  InterruptibleThread() = default;
  ~InterruptibleThread() { Stop(); }
  InterruptibleThread(const InterruptibleThread&) = delete;
  InterruptibleThread& operator=(const InterruptibleThread&) = delete;

  // False when the process uses the wake signal for something else: no such thread can be
  // stopped then. Installs the wake signal's handler on the first call.
  static bool Available();

  // Runs body on a new thread, with the wake signal unblocked there; false, with no thread, when
  // the wake signal is not available. The body must return soon after stopping turns true, and
  // take an EINTR from its blocking call as the moment to look.
  bool Start(Body body);
  // Returns once the body returned; does nothing when no thread runs.
  void Stop();

 private:
  std::atomic<bool> stopping_{false};
  std::mutex mutex_;  // guards ended_
  std::condition_variable endedChanged_;
  bool ended_ = false;
  std::thread thread_;
};

}  // namespace mirel
