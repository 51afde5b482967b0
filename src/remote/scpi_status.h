// One client's status: its error queue, its standard event status register (IEEE 488.2), the event
// registers of the SCPI OPERation and QUEStionable status, the enable masks, and the status byte
// they sum up in.
//
// The status byte (*STB?):
//   bit 2 (4)    the error queue is not empty
//   bit 3 (8)    QUEStionable summary: an enabled questionable event is latched
//   bit 4 (16)   message available: the line being run has an answer waiting
//   bit 5 (32)   event status summary: an event status bit that *ESE enables is set
//   bit 6 (64)   master summary: a bit that *SRE enables is set among the others
//   bit 7 (128)  OPERation summary: an enabled operation event is latched
// A socket has no service request, so bit 6 is the master summary, never the request bit.
//
// Thread safety: not synchronised; the sessions and the device's status use it on one thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>
#include <string_view>
#include <utility>

#include "remote/scpi_error.h"

namespace mirel::remote {

inline constexpr uint8_t kErrorQueueSummary = 0x04;
inline constexpr uint8_t kQuestionableSummary = 0x08;
inline constexpr uint8_t kMessageAvailable = 0x10;
inline constexpr uint8_t kEventStatusSummary = 0x20;
inline constexpr uint8_t kMasterSummary = 0x40;
inline constexpr uint8_t kOperationSummary = 0x80;

// The client's side of an SCPI status register: the transition filters, which choose the
// changes of the device's condition that become events (a rise by default, no fall), the event
// register, which keeps them until it is read, and the enable mask. Bit 15 is always 0.
class EventRegister {
 public:
  static constexpr uint16_t kBits = 0x7FFF;

  // The condition bits that rose and fell.
  void Change(uint16_t rose, uint16_t fell) {
    events_ |= static_cast<uint16_t>((rose & positive_) | (fell & negative_));
  }
  // The events, cleared by the reading.
  uint16_t Take() { return std::exchange(events_, 0); }
  void ClearEvents() { events_ = 0; }
  uint16_t Enable() const { return enable_; }
  void SetEnable(uint16_t bits) { enable_ = bits & kBits; }
  uint16_t Positive() const { return positive_; }
  void SetPositive(uint16_t bits) { positive_ = bits & kBits; }
  uint16_t Negative() const { return negative_; }
  void SetNegative(uint16_t bits) { negative_ = bits & kBits; }
  // An enabled event is latched: the register's bit in the status byte.
  bool Summary() const { return (events_ & enable_) != 0; }
  // STATus:PRESet: nothing enabled, every rise and no fall an event.
  void Preset() {
    enable_ = 0;
    positive_ = kBits;
    negative_ = 0;
  }

 private:
  uint16_t events_ = 0;
  uint16_t enable_ = 0;
  uint16_t positive_ = kBits;
  uint16_t negative_ = 0;
};

class ScpiStatus {
 public:
  // Errors the queue holds; when it is full the newest is replaced by -350 "Queue overflow".
  static constexpr size_t kErrorQueueCapacity = 20;

  // Queues the error (detail after the standard text and a ';') and sets its event status bit.
  void Raise(ScpiError error, std::string_view detail = {});
  // Takes the oldest error as SYSTem:ERRor? answers it: -113,"Undefined header"; 0,"No error"
  // when the queue is empty.
  std::string NextError();
  // Takes every error, oldest first, joined by ','; 0,"No error" when the queue is empty.
  std::string AllErrors();
  size_t ErrorCount() const { return errors_.size(); }

  void SetEvents(uint8_t bits) { eventStatus_ |= bits; }
  // The event status register, cleared by the reading (*ESR?).
  uint8_t TakeEventStatus();
  uint8_t EventStatusEnable() const { return eventStatusEnable_; }
  void SetEventStatusEnable(uint8_t bits) { eventStatusEnable_ = bits; }
  uint8_t ServiceRequestEnable() const { return serviceRequestEnable_; }
  // Bit 6 (the master summary itself) cannot be enabled and is ignored.
  void SetServiceRequestEnable(uint8_t bits) {
    serviceRequestEnable_ = static_cast<uint8_t>(bits & ~kMasterSummary);
  }

  EventRegister& Operation() { return operation_; }
  EventRegister& Questionable() { return questionable_; }

  // The status byte as above; messageAvailable: the line being run has an answer waiting.
  uint8_t StatusByte(bool messageAvailable) const;

  // *CLS: empties the queue and clears the event status register and both event registers; the
  // enable masks stay.
  void Clear();
  // STATus:PRESet: the OPERation and QUEStionable registers as EventRegister::Preset says.
  void Preset();

 private:
  std::deque<std::string> errors_;  // each as NextError answers it
  uint8_t eventStatus_ = 0;
  uint8_t eventStatusEnable_ = 0;
  uint8_t serviceRequestEnable_ = 0;
  EventRegister operation_;
  EventRegister questionable_;
};

// An error as SYSTem:ERRor? answers it: the code, a comma and the quoted text (quotes inside
// doubled).
std::string ErrorResponse(ScpiError error, std::string_view detail = {});

// Text as IEEE 488.2 string response data: in double quotes, each quote inside doubled.
std::string QuotedString(std::string_view text);

}  // namespace mirel::remote
