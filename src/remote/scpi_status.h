// One client's status: its error queue and its standard event status register (IEEE 488.2).
//
// Thread safety: not synchronised; a client's session uses it on one thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>
#include <string_view>

#include "remote/scpi_error.h"

namespace mirel::remote {

class ScpiStatus {
 public:
  // Errors the queue holds; when it is full the newest is replaced by -350 "Queue overflow".
  static constexpr size_t kErrorQueueCapacity = 20;

  // Queues the error (detail after the standard text and a ';') and sets its event status bit.
  void Raise(ScpiError error, std::string_view detail = {});
  // Takes the oldest error as SYSTem:ERRor? answers it: -113,"Undefined header"; 0,"No error"
  // when the queue is empty.
  std::string NextError();
  size_t ErrorCount() const { return errors_.size(); }

  void SetEvents(uint8_t bits) { eventStatus_ |= bits; }
  // The event status register, cleared by the reading (*ESR?).
  uint8_t TakeEventStatus();
  // Empties the queue and clears the register (*CLS).
  void Clear();

 private:
  std::deque<std::string> errors_;  // each as NextError answers it
  uint8_t eventStatus_ = 0;
};

// An error as SYSTem:ERRor? answers it: the code, a comma and the quoted text (quotes inside
// doubled).
std::string ErrorResponse(ScpiError error, std::string_view detail = {});

// Text as IEEE 488.2 string response data: in double quotes, each quote inside doubled.
std::string QuotedString(std::string_view text);

}  // namespace mirel::remote
