// The errors a remote client can be told of: the standard SCPI error numbers and texts, and the
// bits of the IEEE 488.2 event status register they set.
//
// Thread safety: plain functions on constants; any thread.
#pragma once

#include <cstdint>
#include <string_view>

namespace mirel::remote {

enum class ScpiError : int16_t {
  kNoError = 0,
  kCommandError = -100,
  kSyntaxError = -102,
  kDataTypeError = -104,
  kParameterNotAllowed = -108,
  kMissingParameter = -109,
  kUndefinedHeader = -113,
  kHeaderSuffixOutOfRange = -114,
  kSuffixNotAllowed = -138,
  kExecutionError = -200,
  kSettingsConflict = -221,
  kDataOutOfRange = -222,
  kIllegalParameterValue = -224,
  kFileNameNotFound = -256,
  kSystemError = -310,
  kQueueOverflow = -350,
  kInputBufferOverrun = -363,
};

// The standard text of the error, "Undefined header" for -113.
std::string_view ErrorText(ScpiError error);

// Bits of the standard event status register.
inline constexpr uint8_t kOperationComplete = 0x01;
inline constexpr uint8_t kQueryError = 0x04;
inline constexpr uint8_t kDeviceDependentError = 0x08;
inline constexpr uint8_t kExecutionErrorBit = 0x10;
inline constexpr uint8_t kCommandErrorBit = 0x20;

// The event status bit of the error's class (-1xx command, -2xx execution, -3xx device
// dependent, -4xx query); 0 for no error.
uint8_t EventStatusBit(ScpiError error);

}  // namespace mirel::remote
