// What the user-interface thread is inside besides its main event loop: modal shows (message
// boxes, file dialogs, the parameter dialogs), each with a nested event loop of its own, and the
// waits of the core's operations, during which the GUI keeps the windows painted. Two kinds of
// request must not run on top of such an operation, which may hold a channel's command lock
// further up the same thread:
// - a close request is held while any modal show or wait is open, and carried out once the
//   thread is back in its main event loop; the open modal shows are cancelled meanwhile, and no
//   new one is shown while it is held;
// - a hand-over from a watcher thread (a lost module, a new station state, a queued beep or
//   box) is held while the thread waits inside an operation, and runs, in the order handed over,
//   once the wait is over and an event loop (the main one or a modal show's) runs again.
// Held requests are released by a call that the GUI's scheduler runs later from its event loop;
// without a scheduler nothing held is ever released.
//
// Thread safety: user-interface thread only.
#pragma once

#include <deque>
#include <functional>
#include <vector>

namespace mirel {

class UiActivity {
 public:
  enum class Kind {
    kModal,  // a modal show: its event loop serves the operator and the hand-overs
    kWait,   // an operation waits: only painting and protocol lines may run meanwhile
  };

  // One modal show or one wait, from construction to destruction. cancel, given for a modal
  // show, closes it as the operator's "Cancel" would; it runs when a close request arrives while
  // the show is open.
  class Scope {
   public:
    Scope(UiActivity& activity, Kind kind, std::function<void()> cancel = {});
    ~Scope();
    Scope(const Scope&) = delete;
    Scope& operator=(const Scope&) = delete;

   private:
    UiActivity& activity_;
    const Kind kind_;
  };

  UiActivity() = default;
  UiActivity(const UiActivity&) = delete;
  UiActivity& operator=(const UiActivity&) = delete;

  // The GUI's way of running a call later from its event loop: queued, never run at once.
  void SetScheduler(std::function<void(std::function<void()>)> schedule) {
    schedule_ = std::move(schedule);
  }

  bool Busy() const { return !scopes_.empty(); }
  bool Waiting() const { return waits_ > 0; }
  // True from a close request that had to be held until it is carried out.
  bool CloseHeld() const { return static_cast<bool>(heldClose_); }

  // Runs handOver now, unless the thread waits inside an operation or earlier hand-overs are
  // still held: then it is held behind them.
  void RunHandOver(std::function<void()> handOver);
  // Runs close now when no modal show or wait is open; otherwise cancels the open modal shows and
  // holds close until the thread is back in its main event loop. While one is held, later
  // requests are dropped.
  void RequestClose(std::function<void()> close);

 private:
  struct OpenScope {
    Kind kind;
    std::function<void()> cancel;
  };

  void Leave(Kind kind);
  void ScheduleRelease();
  // Runs what may run now (scheduled): the held hand-overs unless the thread waits, then the
  // held close unless any modal show or wait is open.
  void Release();

  std::vector<OpenScope> scopes_;  // innermost last
  int waits_ = 0;
  std::deque<std::function<void()>> heldHandOvers_;
  std::function<void()> heldClose_;
  bool releaseScheduled_ = false;
  std::function<void(std::function<void()>)> schedule_;
};

}  // namespace mirel
