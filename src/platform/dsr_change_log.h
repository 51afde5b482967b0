// The changes of a DSR line that a serial backend learnt of, kept with their times until the
// backend's owner takes them (SerialBackend::TakeDsrChange).
//
// Thread safety: not synchronised; the backend that keeps it guards it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <optional>

#include "platform/serial_backend.h"

namespace mirel {

class DsrChangeLog {
 public:
  // A line that flaps faster than its owner looks keeps only its latest changes.
  static constexpr std::size_t kLimit = 64;

  // The line's state at ticks (milliseconds on the backend's clock). The first state noted is where
  // the log starts; each later one that differs from the one before is a change.
  void Note(bool on, uint32_t ticks);
  // The oldest change not taken yet, with its age at nowTicks; false when none is waiting.
  bool Take(uint32_t nowTicks, DsrChange& change);
  // Forgets the state and the changes: the next Note starts the log afresh.
  void Reset();

 private:
  struct Entry {
    bool on;
    uint32_t ticks;
  };

  std::optional<bool> state_;
  std::deque<Entry> changes_;
};

}  // namespace mirel
