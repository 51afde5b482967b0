// The fields of a module's identification block (ModuleInfo), decoded: 16-bit little-endian
// integers at fixed offsets; the bytes around them are not interpreted.
//
// Thread safety: a plain function; any thread.
#pragma once

#include <cstddef>
#include <cstdint>

#include "link/module_link.h"

namespace mirel {

struct ModuleInfoFields {
  uint16_t HardwareCode = 0;
  uint16_t SerialNumber = 0;
  uint16_t FirmwareVersion = 0;
  uint16_t ModifiedYear = 0;
  uint16_t ModifiedMonth = 0;
  uint16_t ModifiedDay = 0;
  uint16_t CalibratedYear = 0;
  uint16_t CalibratedMonth = 0;
  uint16_t CalibratedDay = 0;
};

inline ModuleInfoFields DecodeModuleInfo(const ModuleInfoBlock& block) {
  const auto word = [&block](size_t offset) {
    return static_cast<uint16_t>(block[offset] | block[offset + 1] << 8);
  };
  return {word(18), word(20), word(22), word(24), word(26), word(28), word(30), word(32), word(34)};
}

}  // namespace mirel
