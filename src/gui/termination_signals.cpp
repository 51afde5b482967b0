#include "gui/termination_signals.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <QSocketNotifier>
#include <cerrno>

namespace mirel {
namespace {

int signalPipe[2] = {-1, -1};  // set once before the handlers are installed

// Async-signal-safe: one write, errno kept. A full pipe already holds a pending wake-up.
void OnSignal(int signalNumber) {
  const int savedErrno = errno;
  const char byte = static_cast<char>(signalNumber);
  [[maybe_unused]] const ssize_t written = write(signalPipe[1], &byte, 1);
  errno = savedErrno;
}

}  // namespace

bool InstallTerminationSignals(QObject& parent, std::function<void()> onSignal) {
  if (pipe2(signalPipe, O_NONBLOCK | O_CLOEXEC) != 0) return false;
  auto* notifier = new QSocketNotifier(signalPipe[0], QSocketNotifier::Read, &parent);
  QObject::connect(notifier, &QSocketNotifier::activated, &parent,
                   [onSignal = std::move(onSignal)] {
                     char drained[64];
                     while (read(signalPipe[0], drained, sizeof(drained)) > 0) {
                     }
                     onSignal();
                   });
  struct sigaction action {};
  action.sa_handler = OnSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  return sigaction(SIGTERM, &action, nullptr) == 0 && sigaction(SIGINT, &action, nullptr) == 0;
}

}  // namespace mirel
