/*
 * Runs a body on its own thread and ends it by raising a flag, then signalling the thread until it
 * reports its end. The report passes through the mutex and condition variable; only then is the
 * thread joined.
 */
#include "platform/interruptible_thread.h"

#include <pthread.h>
#include <signal.h>

#include <chrono>
#include <utility>

namespace mirel {
namespace {

// How long Stop waits for the body before it sends the wake signal again.
constexpr std::chrono::milliseconds kWakeRepeat{5};

int WakeSignal() { return SIGRTMIN; }

// No SA_RESTART: the signal makes the blocking call fail with EINTR.
void Wake(int) {}

bool InstallWakeHandler() {
  struct sigaction current {};
  if (sigaction(WakeSignal(), nullptr, &current) != 0) return false;
  if (current.sa_handler == Wake) return true;
  // A handler set by other code, or an ignored signal, is left in place.
  if ((current.sa_flags & SA_SIGINFO) != 0 || current.sa_handler != SIG_DFL) return false;
  struct sigaction action {};
  action.sa_handler = Wake;
  sigemptyset(&action.sa_mask);
  return sigaction(WakeSignal(), &action, nullptr) == 0;
}

}  // namespace

bool InterruptibleThread::Available() {
  static const bool available = InstallWakeHandler();
  return available;
}

bool InterruptibleThread::Start(Body body) {
  // Assigning over a joinable std::thread would terminate the process.
  Stop();
  if (!Available()) return false;
  stopping_ = false;
  ended_ = false;
  thread_ = std::thread([this, body = std::move(body)] {
    sigset_t wake;
    sigemptyset(&wake);
    sigaddset(&wake, WakeSignal());
    // A new thread inherits its creator's signal mask, which may block the wake signal.
    pthread_sigmask(SIG_UNBLOCK, &wake, nullptr);
    body(stopping_);
    std::lock_guard<std::mutex> lock(mutex_);
    ended_ = true;
    endedChanged_.notify_all();
  });
  return true;
}

void InterruptibleThread::Stop() {
  if (!thread_.joinable()) return;
  stopping_ = true;
  {
    std::unique_lock<std::mutex> lock(mutex_);
    while (!ended_) {
      pthread_kill(thread_.native_handle(), WakeSignal());
      // The wait releases the mutex, which the body's thread needs to set ended_.
      endedChanged_.wait_for(lock, kWakeRepeat);
    }
  }
  thread_.join();
}

}  // namespace mirel
