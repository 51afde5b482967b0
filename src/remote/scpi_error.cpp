#include "remote/scpi_error.h"

namespace mirel::remote {

std::string_view ErrorText(ScpiError error) {
  switch (error) {
    case ScpiError::kNoError:
      return "No error";
    case ScpiError::kCommandError:
      return "Command error";
    case ScpiError::kSyntaxError:
      return "Syntax error";
    case ScpiError::kDataTypeError:
      return "Data type error";
    case ScpiError::kParameterNotAllowed:
      return "Parameter not allowed";
    case ScpiError::kMissingParameter:
      return "Missing parameter";
    case ScpiError::kUndefinedHeader:
      return "Undefined header";
    case ScpiError::kHeaderSuffixOutOfRange:
      return "Header suffix out of range";
    case ScpiError::kSuffixNotAllowed:
      return "Suffix not allowed";
    case ScpiError::kExecutionError:
      return "Execution error";
    case ScpiError::kSettingsConflict:
      return "Settings conflict";
    case ScpiError::kDataOutOfRange:
      return "Data out of range";
    case ScpiError::kIllegalParameterValue:
      return "Illegal parameter value";
    case ScpiError::kFileNameNotFound:
      return "File name not found";
    case ScpiError::kSystemError:
      return "System error";
    case ScpiError::kQueueOverflow:
      return "Queue overflow";
    case ScpiError::kInputBufferOverrun:
      return "Input buffer overrun";
  }
  return "Error";
}

uint8_t EventStatusBit(ScpiError error) {
  const int code = static_cast<int>(error);
  if (code <= -100 && code > -200) return kCommandErrorBit;
  if (code <= -200 && code > -300) return kExecutionErrorBit;
  if (code <= -300 && code > -400) return kDeviceDependentError;
  if (code <= -400 && code > -500) return kQueryError;
  return 0;
}

}  // namespace mirel::remote
